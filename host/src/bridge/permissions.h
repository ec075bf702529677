#pragma once

#include <QString>

namespace kovani::bridge {

// The window's permission list: every host command and shell operation the page may call.
// This one table is the security boundary; a name not in it is refused before any handler is
// looked up, whatever the services registered.
bool isPermittedCommand(const QString& name);

}  // namespace kovani::bridge
