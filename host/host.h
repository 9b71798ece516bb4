// Headless FFGL host for the tools and tests: the one header to include.
// Pulls in no GL, EGL or dl headers; tests that poke GL directly include
// <GL/glew.h> themselves (zt_host links GLEW publicly).
//
//   GLContext      host/gl_context.h   surfaceless EGL (WGL on Windows), OpenGL 4.1 core; several
//                                      may coexist; makeCurrent(), nativeHandle()
//   PluginLibrary  host/plugin_library.h  dlopen + plugMain only; typed helpers,
//                                      raw call() for any code; takeLog()
//   findShippedPlugin host/plugin_location.h  a shipped plugin next to the
//                                      program or in ../lib/zenti-tintel/
//   ParameterTable host/parameter_table.h  the plugin's parameters read through
//                                      plugMain; find() by name or display name
//   media::Picture media/picture.h     RGBA float, premultiplied, bottom-up rows;
//                                      testPattern(), maxDifference()
//   Texture, RenderTarget              host/gl_textures.h  uploadPicture() into
//                                      RGBA8/16F/32F with a larger hardware size
//                                      (outside filled with kOutsideFiller);
//                                      RGBA32F output target; readFramebuffer()
//   enterDefaultState, checkContract   host/gl_contract.h  the GL context contract
//   countGLObjects host/gl_objects.h   the live GL objects by kind and the bytes
//                                      their textures, renderbuffers and buffers hold
//   Session        host/session.h      wraps the GL calls (initialise, instantiate,
//                                      resize, process, deinstantiate,
//                                      deinitialise) and records violations
//
// Typical test:
//
//   std::string error;
//   auto context = zt::host::GLContext::create(error);            // current now
//   auto plugin = zt::host::PluginLibrary::open(path, error);
//   zt::host::Session session(*context, *plugin);
//   void* instance = session.instantiate({0, 0, 64, 48});
//   zt::media::Picture in = zt::media::testPattern(64, 48);
//   zt::host::Texture texture = zt::host::uploadPicture(in, zt::host::TextureFormat::RGBA8, 128, 64);
//   zt::host::RenderTarget out(64, 48);
//   session.process(instance, out, {0, 0, 64, 48}, {texture.record()});
//   zt::media::Picture result = out.read();
//   session.deinstantiate(instance);
//   EXPECT_TRUE(session.contractViolations().empty());
//
// GL objects (Texture, RenderTarget) delete their names in the context that
// made them, switching to it briefly if another is current; destroy them
// before their context.
#pragma once

#include "host/gl_context.h"
#include "host/gl_contract.h"
#include "host/gl_objects.h"
#include "host/gl_textures.h"
#include "host/parameter_table.h"
#include "host/plugin_library.h"
#include "host/plugin_location.h"
#include "host/session.h"
#include "media/picture.h"
