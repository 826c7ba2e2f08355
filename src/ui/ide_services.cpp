/*
 * Holds one shared pointer, not owned here, that stays null until SetServices runs.
 */
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {
IdeServices* g_services = nullptr;
}  // namespace

IdeServices* Services() { return g_services; }
void SetServices(IdeServices* services) { g_services = services; }

}  // namespace talvoc::ui
