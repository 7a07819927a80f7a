# The rest of the shell, above the foundation: the protocol and entry points, the handlers, the host
# environment services, the element change queue, user data, module data, progress, the import trace, the
# notifications and the services of the subsystems above (NeighbourServices).
ifc_add_library(ifc_shell STATIC ADDON
  SOURCES Protocol.cpp EntryPoints.cpp ShellState.cpp NeighbourServices.cpp FileHandlers.cpp Notifications.cpp
          EnvironmentServices.cpp ElemEventQueue.cpp UserData.cpp ModulData.cpp Progress.cpp ProcessTrace.cpp
  PUBLIC_INCLUDE ${CMAKE_SOURCE_DIR}/addon
  LINK ifc_foundation ifc_hostlayer host_kit platform_win)
