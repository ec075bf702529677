// The sidebar beside every desk screen: the library's books and pieces with
// their menus, Trash, the foot with "Sign out", and the handle that sets its
// width.
export { Sidebar, type GoneRowActions, type SidebarProps } from "./Sidebar";
export { SidebarHandle, type SidebarHandleProps } from "./SidebarHandle";
export { normaliseSidebarWidth, SIDEBAR_DEFAULT_WIDTH, SIDEBAR_MAX_WIDTH, SIDEBAR_MIN_WIDTH } from "./sidebarWidth";
