/*
 * Finds the program's folder, preferring a cleaned ZENKAVO_HOME, and joins file names onto it.
 */
#include "platform/AppDir.h"

#include <QCoreApplication>
#include <QDir>

namespace zk {

QString AppDir()
{
    const QString home = qEnvironmentVariable("ZENKAVO_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QCoreApplication::applicationDirPath();
}

QString AppFile(const QString& name)
{
    return AppDir() + "/" + name;
}

} // namespace zk
