/*
 * Moves one GL name between handles by emptying the source, so a single handle deletes it, through
 * runWithContext, in the context recorded at construction.
 */
#include "host/gl_object.h"

#include <utility>

namespace zt::host::detail {

GLName::GLName(uint32_t name, Deleter deleter) : name_(name), deleter_(deleter), owner_(currentContext()) {}

GLName::~GLName() { reset(); }

GLName::GLName(GLName&& other) noexcept
    : name_(std::exchange(other.name_, 0u)),
      deleter_(std::exchange(other.deleter_, nullptr)),
      owner_(std::exchange(other.owner_, nullptr)) {}

GLName& GLName::operator=(GLName&& other) noexcept {
    if (this != &other) {
        // Frees the old name before taking the new one; without the self check this would delete
        // the very name being moved.
        reset();
        name_ = std::exchange(other.name_, 0u);
        deleter_ = std::exchange(other.deleter_, nullptr);
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

void GLName::reset() {
    if (name_ != 0 && deleter_ != nullptr) {
        const uint32_t name = name_;
        const Deleter deleter = deleter_;
        // A false result needs no handling, since the name went with its context.
        runWithContext(owner_, [&] { deleter(name); });
    }
    name_ = 0;
    deleter_ = nullptr;
    owner_ = nullptr;
}

}  // namespace zt::host::detail
