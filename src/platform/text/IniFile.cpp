#include "platform/text/IniFile.h"

#include "platform/Files.h"
#include "platform/text/Numbers.h"
#include "platform/text/Win1250.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {
namespace {

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed, quotes kept
};

Parsed parseLine(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        return {Kind::Section, (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed(), {}};
    }
    if (t.startsWith(u';'))
        return {};
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty())
        return {};
    return {Kind::Key, key, line.mid(eq + 1).trimmed()};
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquote(const QString& v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// The file's lines without their line ends. A missing file has no lines;
// nullopt when the file exists but cannot be read, so a write never
// replaces a file it could not read.
std::optional<QStringList> loadLines(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QStringList{};
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes) {
        qWarning("IniFile: cannot read %s", qPrintable(path));
        return std::nullopt;
    }
    const QString text = fromWin1250(*bytes);
    if (text.isEmpty())
        return QStringList{};
    QStringList lines = text.split(u'\n');
    if (lines.back().isEmpty())
        lines.removeLast(); // the text ended with a line end
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

bool saveLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    const FileWrite written = writeFileChecked(path, toWin1250(text));
    if (!written)
        qWarning("IniFile: cannot write %s (%s)", qPrintable(path), qPrintable(written.error));
    return written.ok;
}

// An exclusive lock on "<file>.lock" beside the file, held while one change
// reads, edits and writes the file, so that two programs on one folder never
// write from a stale copy. The lock lives on a file of its own (the ini file
// itself is replaced by every write), which the holder removes when it is
// done; a waiter that then holds a removed lock file tries again. A lock held
// elsewhere for longer than kLockWait (a hung program) fails the change rather
// than waiting forever.
class ChangeLock {
public:
    explicit ChangeLock(const QString& iniPath) : name_(QFile::encodeName(iniPath + QStringLiteral(".lock")))
    {
        constexpr auto kLockWait = std::chrono::seconds(10);
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            do
                fd_ = ::open(name_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
            while (fd_ < 0 && errno == EINTR);
            if (fd_ < 0) {
                qWarning("IniFile: cannot open the lock %s", name_.constData());
                return;
            }
            while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
                    qWarning("IniFile: cannot lock %s", name_.constData());
                    ::close(fd_);
                    fd_ = -1;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd_, &held) == 0 && ::stat(name_.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino)
                return;
            ::close(fd_); // the previous holder removed this one
            fd_ = -1;
        }
    }
    ~ChangeLock()
    {
        if (fd_ < 0)
            return;
        ::unlink(name_.constData());
        ::close(fd_); // releases the lock
    }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    QByteArray name_;
    int fd_ = -1;
};

// Line range of the first section of that name: header index and the end
// (the next header or the end of the file); nullopt when there is none.
std::optional<std::pair<qsizetype, qsizetype>> findSection(const QStringList& lines, const QString& section)
{
    const QString want = section.trimmed();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parseLine(lines[i]);
        if (p.kind != Kind::Section || !sameName(p.name, want))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && parseLine(lines[end]).kind != Kind::Section)
            ++end;
        return std::pair{i, end};
    }
    return std::nullopt;
}

// Index of the key's first line in the first section of that name.
std::optional<qsizetype> findKey(const QStringList& lines, const QString& section, const QString& key)
{
    const auto range = findSection(lines, section);
    if (!range)
        return std::nullopt;
    const QString want = key.trimmed();
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        const Parsed p = parseLine(lines[i]);
        if (p.kind == Kind::Key && sameName(p.name, want))
            return i;
    }
    return std::nullopt;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const auto lines = loadLines(path_);
    if (!lines)
        return def;
    const auto at = findKey(*lines, section, key);
    return at ? unquote(parseLine(lines->at(*at)).value) : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    return StrToIntDef(readString(section, key, QString()), def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || k.isEmpty() || hasLineBreak(s) || hasLineBreak(k) || s.contains(u']') || k.contains(u'=') ||
        k.startsWith(u';') || k.startsWith(u'[')) {
        qWarning("IniFile: refused to write [%s] %s", qPrintable(section), qPrintable(key));
        return false;
    }
    QString v = value.trimmed();
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');

    const ChangeLock lock(path_);
    if (!lock.held())
        return false;
    auto lines = loadLines(path_);
    if (!lines)
        return false;

    if (const auto at = findKey(*lines, s, k)) {
        // Keep the key as the file spells it.
        (*lines)[*at] = parseLine(lines->at(*at)).name + u'=' + v;
    } else if (const auto range = findSection(*lines, s)) {
        qsizetype insertAt = range->first + 1;
        for (qsizetype i = range->first + 1; i < range->second; ++i)
            if (parseLine(lines->at(i)).kind == Kind::Key)
                insertAt = i + 1;
        lines->insert(insertAt, k + u'=' + v);
    } else {
        lines->append(u'[' + s + u']');
        lines->append(k + u'=' + v);
    }
    return saveLines(path_, *lines);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    const auto lines = loadLines(path_);
    return lines && findSection(*lines, section).has_value();
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const auto lines = loadLines(path_);
    return lines && findKey(*lines, section, key).has_value();
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    const auto lines = loadLines(path_);
    if (!lines)
        return keys;
    const auto range = findSection(*lines, section);
    if (!range)
        return keys;
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        const Parsed p = parseLine(lines->at(i));
        if (p.kind == Kind::Key && !keys.contains(p.name, Qt::CaseInsensitive))
            keys.append(p.name);
    }
    return keys;
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    if (!QFileInfo::exists(path_))
        return true; // nothing to remove, and no lock needed
    const ChangeLock lock(path_);
    if (!lock.held())
        return false;
    auto lines = loadLines(path_);
    if (!lines)
        return false;
    const auto range = findSection(*lines, section);
    if (!range)
        return true;
    const QString want = key.trimmed();
    bool changed = false;
    for (qsizetype i = range->second - 1; i > range->first; --i) {
        const Parsed p = parseLine(lines->at(i));
        if (p.kind == Kind::Key && sameName(p.name, want)) {
            lines->removeAt(i);
            changed = true;
        }
    }
    return !changed || saveLines(path_, *lines);
}

bool IniFile::eraseSection(const QString& section)
{
    if (!QFileInfo::exists(path_))
        return true; // nothing to remove, and no lock needed
    const ChangeLock lock(path_);
    if (!lock.held())
        return false;
    auto lines = loadLines(path_);
    if (!lines)
        return false;
    bool changed = false;
    while (const auto range = findSection(*lines, section)) {
        lines->remove(range->first, range->second - range->first);
        changed = true;
    }
    return !changed || saveLines(path_, *lines);
}

} // namespace zk
