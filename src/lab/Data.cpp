/*
 * Binds the HTTP client's progress events to handlers that act only while Uploading is set: the
 * first stamps TransferStart and announces the expected size, the next ones emit the count with a
 * rate text, and the last announces the end. nowMs reads the clock given to setClock under a
 * mutex, else the steady clock, so the start stamp and every elapsed time come from the same
 * source. The rate and sent-count texts are static and need no instance.
 */
#include "lab/Data.h"

#include <QLocale>

#include <chrono>
#include <cmath>

TDM::TDM(QObject* parent) : QObject(parent)
{
    setObjectName("DM");
    zk::HttpProgress progress;
    // The handlers run on whichever thread makes the request, so they touch only atomics and emit
    // signals.
    progress.workBegin = [this](zk::WorkMode mode, qint64 expected) { HTTPWorkBegin(mode, expected); };
    progress.work = [this](zk::WorkMode mode, qint64 count) { HTTPWork(mode, count); };
    progress.workEnd = [this](zk::WorkMode mode) { HTTPWorkEnd(mode); };
    HTTP.setProgress(std::move(progress));
}

TDM::~TDM() = default;

void TDM::setClock(Clock clock)
{
    std::lock_guard lock(clockMutex_);
    clock_ = std::move(clock);
}

std::int64_t TDM::nowMs() const
{
    {
        std::lock_guard lock(clockMutex_);
        if (clock_)
            return clock_();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TDM::MarkTransferStart()
{
    TransferStart.store(nowMs());
}

void TDM::HTTPWorkBegin(zk::WorkMode, qint64 expected)
{
    // Progress of requests made outside an upload reaches no window.
    if (!Uploading.load())
        return;
    MarkTransferStart();
    emit BarSmallStarted(expected);
}

void TDM::HTTPWork(zk::WorkMode, qint64 count)
{
    if (!Uploading.load())
        return;
    // Whole milliseconds: the first instant of a transfer is exactly 0.
    const double seconds = static_cast<double>(nowMs() - TransferStart.load()) / 1000.0;
    emit BarSmallProgress(count, RateText(count, seconds));
}

void TDM::HTTPWorkEnd(zk::WorkMode)
{
    if (!Uploading.load())
        return;
    emit UploadWorkEnded();
}

QString TDM::RateText(qint64 count, double seconds)
{
    // Replacing 0 with 1.1 keeps the first event of a transfer from dividing by zero.
    if (seconds == 0)
        seconds = 1.1;
    const double rate = static_cast<double>(count) / 1024.0 / seconds;
    // Example: 512,000 bytes over 2 s give 512000 / 1024 / 2 = 250, so "Transfer 250 kB/s"; an
    // infinite or NaN rate shows as 0.
    const long long rounded = std::isfinite(rate) ? std::llround(rate) : 0;
    QString digits = QString::number(rounded);
    // A single digit gets a leading zero: 7 becomes "07".
    if (digits.size() < 2)
        digits.prepend(QLatin1Char('0'));
    // Every three digits, as the old platform grouped them (Qt's Polish
    // locale would leave four-digit numbers ungrouped).
    const QString separator = QLocale(QLocale::Polish, QLocale::Poland).groupSeparator();
    // Separators go in from the right every three places: "12345" becomes "12", separator, "345";
    // the digit check before the insert point keeps a separator from following a minus sign.
    for (qsizetype at = digits.size() - 3; at > 0 && digits[at - 1].isDigit(); at -= 3)
        digits.insert(at, separator);
    return QStringLiteral("Transfer ") + digits + QStringLiteral(" kB/s");
}

QString TDM::SentText(int photoCount, int left)
{
    // Example: 10 photos with 3 left give "Wysłano: 7 z 10".
    return QStringLiteral("Wysłano: %1 z %2").arg(photoCount - left).arg(photoCount);
}

TDM* DM = nullptr;
