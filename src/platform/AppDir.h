#pragma once
#include <QString>

namespace zk {

// The program's folder: every file the client keeps lives here.
// ZENKAVO_HOME when set, else the folder of the executable.
QString AppDir();

// AppDir() + "/" + name.
QString AppFile(const QString& name);

} // namespace zk
