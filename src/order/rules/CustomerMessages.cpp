/*
 * Turns the lab's message XML into CustomerMessage records and decides whether each one is shown.
 * messagesOf collects the root's warning children. IsMessageValidNow tests the current local wall
 * clock against two 16-character stamps. MessageKey hashes a topic into the key under which
 * IsMessageSwitchedOff and SwitchMessageOff read and write the customer's choice in the settings.
 * ShouldShowMessage combines the time test with that flag, and IsOpenableLink vets a message's
 * link on its own.
 */
#include "order/rules/CustomerMessages.h"

#include "order/rules/Md5.h"
#include "platform/text/IniFile.h"
#include "platform/text/Win1250.h"
#include "platform/text/Xml.h"

#include <QFile>
#include <QUrl>

#include <optional>

namespace {

// Only direct children of the root are read. A warning without topic, body or link children keeps
// those fields empty, and a missing root gives an empty list.
std::vector<CustomerMessage> messagesOf(const std::optional<zk::XmlNode>& root)
{
    std::vector<CustomerMessage> messages;
    if (!root)
        return messages;
    for (const zk::XmlNode& element : root->children) {
        // Names compare exactly, case included.
        if (element.name != kWarningElement)
            continue;
        CustomerMessage m;
        m.validFrom = element.attribute(QStringLiteral("validfrom"));
        m.validTo = element.attribute(QStringLiteral("validto"));
        // A name given twice: the later element wins.
        for (const zk::XmlNode& part : element.children) {
            if (part.name == QLatin1String("topic"))
                m.topic = part.trimmedText();
            else if (part.name == QLatin1String("body"))
                m.body = part.trimmedText();
            else if (part.name == QLatin1String("link"))
                m.link = part.trimmedText();
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

// Accepts digits 0 to 9 only, so a sign or space that toInt would take is refused; empty text is
// refused too.
bool isDigits(QStringView s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

// "YYYY-MM-DD HH:NN" (separators not checked) as a local date and time
// without a time zone; nullopt when a field is not a number or the moment
// does not exist.
std::optional<QDateTime> parseStamp(const QString& text)
{
    // With exactly 16 characters, each field sits at a fixed offset: 0, 5, 8, 11 and 14. The
    // characters between them may be anything.
    if (text.size() != 16)
        return std::nullopt;
    const QStringView s(text);
    const QStringView fields[] = {s.mid(0, 4), s.mid(5, 2), s.mid(8, 2), s.mid(11, 2), s.mid(14, 2)};
    int v[5];
    for (int i = 0; i < 5; ++i) {
        if (!isDigits(fields[i]))
            return std::nullopt;
        v[i] = fields[i].toInt();
    }
    const QDate date(v[0], v[1], v[2]);
    // Month 13, day 31 of a 30-day month or minute 60 give nullopt. The result is tagged UTC only
    // to keep it free of zone shifts.
    if (!date.isValid() || v[0] < 1 || !QTime::isValid(v[3], v[4], 0))
        return std::nullopt;
    return QDateTime(date, QTime(v[3], v[4]), Qt::UTC);
}

} // namespace

std::vector<CustomerMessage> ParseCustomerMessages(const QByteArray& xml)
{
    return messagesOf(zk::parseXml(xml));
}

std::vector<CustomerMessage> ReadCustomerMessages(const QString& path)
{
    // A missing file gives no messages without calling the parser.
    if (!QFile::exists(path))
        return {};
    return messagesOf(zk::parseXmlFile(path));
}

bool IsMessageValidNow(const QString& validFrom, const QString& validTo, const QDateTime& now)
{
    const auto from = parseStamp(validFrom);
    const auto to = parseStamp(validTo);
    if (!from || !to || !now.isValid())
        return false;
    // Compare wall-clock readings: the stamps are local times without a zone,
    // so a summer-time change neither shifts nor drops them.
    const QDateTime local = now.toLocalTime();
    // The local reading is retagged as UTC so that it compares with the stamps field by field. A
    // moment equal to either bound counts as outside.
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    return *from < wall && wall < *to;
}

QString MessageKey(const QString& topic)
{
    return StrMD5(zk::toWin1250(topic));
}

bool IsMessageSwitchedOff(const zk::IniFile& settings, const QString& topic)
{
    // No entry, or any stored value other than exactly "1", leaves the topic shown.
    return settings.readString(kWarningSection, MessageKey(topic), QStringLiteral("0")) == QLatin1String("1");
}

bool SwitchMessageOff(zk::IniFile& settings, const QString& topic)
{
    return settings.writeString(kWarningSection, MessageKey(topic), QStringLiteral("1"));
}

bool ShouldShowMessage(const CustomerMessage& message, const zk::IniFile& settings, const QDateTime& now)
{
    return IsMessageValidNow(message.validFrom, message.validTo, now) && !IsMessageSwitchedOff(settings, message.topic);
}

bool IsOpenableLink(const QString& link)
{
    // Strict parsing refuses malformed text before the scheme is examined. The scheme is
    // lower-cased, so "HTTP" passes too; any other scheme is refused.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}
