#pragma once

#include "ztmedia/contact_sheet.h"
#include "ztmedia/footage.h"
#include "ztmedia/image.h"
#include "ztmedia/png_io.h"
#include "ztmedia/text.h"
