#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace zk {

// The whole content of a file; nullopt when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString& path);

}  // namespace zk
