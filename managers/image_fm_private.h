#pragma once
// What FileManagerImage keeps of its last restore session.

#include <memory>

#include "ovrededup/session/restore_controller.h"

namespace OVRE {
namespace Backup {

class FileManagerImagePrivate {
public:
    // The controller of the last session; replaced by the next one.
    std::shared_ptr<Protocol::RestoreController> controller;
};

}  // namespace Backup
}  // namespace OVRE
