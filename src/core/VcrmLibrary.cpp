// The vcrm library's anchor: a static library must have one object of its own
// before the subsystems add theirs.
namespace vcrm {
int vcrmLibraryAnchor = 0;
}
