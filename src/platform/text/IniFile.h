#pragma once
// An ini file read and written the way the Windows profile functions do it:
// Windows-1250 text with CR LF, section and key names case-insensitive,
// names and values trimmed, every other line kept as it is. The file is
// read afresh on every call (another window or program may have written it).
// Every change is one read-modify-write under an exclusive lock of the file
// "<name>.lock" beside it, and reaches the disk at once through a checked
// temporary file and a rename: a reader never sees the file missing or half
// written, and a failed write (a full disk) leaves the old file as it was.
#include <QString>
#include <QStringList>

namespace zk {

class IniFile {
public:
    explicit IniFile(QString path);

    QString fileName() const { return path_; }

    // The first occurrence of the key in the first section of that name.
    // One pair of surrounding quotes ("..." or '...') is removed.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // The value through StrToIntDef; def when absent or not a number.
    int readInteger(const QString& section, const QString& key, int def) const;
    // An integer other than 0 is true.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Replace the key's line in place, or append the key after the last key
    // of its section, or append a new section at the end of the file.
    // Refuses (false) names that cannot be written back unchanged: empty,
    // holding a line break, a key with '=' or starting with ';' or '[',
    // a section with ']'. Line breaks in a value become spaces.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value); // "1" / "0"

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Key names of the first section of that name, in file order, each once.
    QStringList readSection(const QString& section) const;

    // Removes the key's lines from the first section of that name.
    bool deleteKey(const QString& section, const QString& key);
    // Removes every section of that name with all its lines.
    bool eraseSection(const QString& section);

private:
    QString path_;
};

} // namespace zk
