#pragma once
// The lab's messages for the customer ("wiadomosci.xml") and the rules that
// decide which of them the main window shows at its first activation.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace zk {
class IniFile;
}

inline const QString kMessagesFile = QStringLiteral("wiadomosci.xml");
inline const QString kWarningSection = QStringLiteral("Warning");
// The children of the root the lab writes: a message shown, and one that is not.
inline const QString kWarningElement = QStringLiteral("warning");
inline const QString kInfoElement = QStringLiteral("info");

struct CustomerMessage {
    QString validFrom; // "YYYY-MM-DD HH:NN", empty when missing
    QString validTo;
    QString topic;
    QString body;
    QString link;
};

// The "warning" children of the root in document order; "info" and other
// names are skipped. A damaged, empty or missing document gives none.
std::vector<CustomerMessage> ParseCustomerMessages(const QByteArray& xml);
std::vector<CustomerMessage> ReadCustomerMessages(const QString& path);

// True when both texts are valid local times "YYYY-MM-DD HH:NN" and now lies
// strictly between them.
bool IsMessageValidNow(const QString& validFrom, const QString& validTo, const QDateTime& now);

// The settings key of a topic: the MD5 digest text of its Windows-1250 bytes.
QString MessageKey(const QString& topic);

// The customer switched the topic off: its entry in section Warning is "1".
bool IsMessageSwitchedOff(const zk::IniFile& settings, const QString& topic);
// Writes the topic's entry "1"; false when the settings file cannot be written.
bool SwitchMessageOff(zk::IniFile& settings, const QString& topic);

// Valid now and not switched off. Read just before the message would be
// shown, so a tick given to one message hides a later one of the same topic.
bool ShouldShowMessage(const CustomerMessage& message, const zk::IniFile& settings, const QDateTime& now);

// Only web and mail addresses from the lab's file are opened: http, https
// (with a host) and mailto (with an address).
bool IsOpenableLink(const QString& link);
