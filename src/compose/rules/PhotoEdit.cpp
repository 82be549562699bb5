/*
 * Ties the pure photo operations to the editor's working state. Free functions map an EditOp or a
 * channel step to a status text, a turn count and a result picture. PhotoEdit keeps the current
 * photo, a one-level undo copy, the net quarter turns and the three channel counters. Every change
 * runs beginOp, which saves the undo state and hands out the photo, and then a finish call, which
 * replaces the photo, adds the turns and sets the modified flag only when the result is not null.
 * The work itself can run between the two halves, and the undo state is already saved even when
 * the result turns out null.
 */
#include "compose/rules/PhotoEdit.h"

#include "compose/rules/RedEye.h"

#include "lab/rules/TempNames.h"
#include "order/rules/AutoLevels.h"
#include "platform/image/Codecs.h"

namespace compose {

QString EditOpStatus(EditOp op)
{
    switch (op) {
    case EditOp::TurnHalf:
    case EditOp::TurnQuarter:
        return QString::fromUtf8("Obracanie zdjęcia. Proszę czekać.");
    case EditOp::Grey:
    case EditOp::Sepia:
        return QString::fromUtf8("Trwa operacja graficzna. Proszę czekać.");
    case EditOp::Brighter:
        return QString::fromUtf8("Rozjaśnianie zdjęcia. Proszę czekać.");
    case EditOp::Darker:
        return QString::fromUtf8("Przyciemnianie zdjęcia. Proszę czekać.");
    case EditOp::MoreContrast:
        return QString::fromUtf8("Zwiększanie kontrastu. Proszę czekać.");
    case EditOp::LessContrast:
        return QString::fromUtf8("Zmniejszanie kontrastu. Proszę czekać.");
    case EditOp::MoreSaturation:
        return QString::fromUtf8("Zwiększanie nasycenia. Proszę czekać.");
    case EditOp::LessSaturation:
        return QString::fromUtf8("Zmniejszanie nasycenia. Proszę czekać.");
    }
    // Reached only for a value outside the enumerators; the empty string then shows no status.
    return {};
}

int EditOpQuarterTurns(EditOp op)
{
    // Every operation other than the two turns leaves the orientation as it is, so it adds 0
    // turns.
    return op == EditOp::TurnQuarter ? 1 : op == EditOp::TurnHalf ? 2 : 0;
}

QImage ApplyEditOp(const QImage& photo, EditOp op, OpRun run)
{
    switch (op) {
    case EditOp::TurnHalf:
        return TurnHalf(photo, run);
    case EditOp::TurnQuarter:
        return TurnQuarterClockwise(photo, run);
    case EditOp::Grey:
        return Grey(photo, run);
    case EditOp::Sepia:
        return Sepia(photo, run);
    case EditOp::Brighter:
        // Brighter and Darker move all three channels by the same 5 as a channel button, each
        // channel clamped to 0..255 by AddRgb.
        return AddRgb(photo, kChannelStep, kChannelStep, kChannelStep, run);
    case EditOp::Darker:
        return AddRgb(photo, -kChannelStep, -kChannelStep, -kChannelStep, run);
    case EditOp::MoreContrast:
        return StepContrast(photo, +1, run);
    case EditOp::LessContrast:
        return StepContrast(photo, -1, run);
    case EditOp::MoreSaturation:
        // The saturation buttons shift by 2 hundredths, and ShiftSaturation leaves grey pixels
        // unchanged.
        return ShiftSaturation(photo, +2, run);
    case EditOp::LessSaturation:
        return ShiftSaturation(photo, -2, run);
    }
    return {};
}

bool ChannelStepActs(int counter, int step)
{
    // Example: a counter at 95 takes a +5 step (95 < 100) and reaches 100, after which plus steps
    // are refused; at -100 a -5 step is refused but a +5 step still acts.
    return step > 0 ? counter < kChannelLimit : counter > -kChannelLimit;
}

QImage ApplyChannelStep(const QImage& photo, Channel channel, int step, OpRun run)
{
    // Only the chosen channel gets the step; the other two get 0, which AddRgb leaves as they are.
    return AddRgb(photo, channel == Channel::Red ? step : 0, channel == Channel::Green ? step : 0,
                  channel == Channel::Blue ? step : 0, run);
}

void PhotoEdit::load(QImage photo, bool modified)
{
    // A fresh load drops the undo state and both turn counts, so nothing from the previous photo
    // can be undone into this one.
    undo_ = QImage();
    photo_ = std::move(photo);
    quarterTurns_ = undoQuarterTurns_ = 0;
    modified_ = modified;
    counters_ = {0, 0, 0};
}

void PhotoEdit::reset(QImage photo)
{
    // Unlike load, the undo state and its turn count are kept, so an undo after a reset brings
    // back the photo from before it.
    photo_ = std::move(photo);
    quarterTurns_ = 0;
    modified_ = true;
    counters_ = {0, 0, 0};
}

void PhotoEdit::clear()
{
    // Only the pictures are freed; the flag, the counters and the turns stay until the next load.
    photo_ = QImage();
    undo_ = QImage();
}

QImage PhotoEdit::beginOp()
{
    // The previous undo state goes before the result is made, so an operation
    // holds two photos at most: the undo state (shared with the source) and the result.
    saveUndo();
    return photo_;
}

void PhotoEdit::finishOp(QImage result, int quarterTurns)
{
    if (result.isNull())
        return;
    photo_ = std::move(result);
    // Kept modulo 4: a quarter turn (1) added to 3 gives 0, which counts as unturned again.
    quarterTurns_ = (quarterTurns_ + quarterTurns) % 4;
    modified_ = true;
}

void PhotoEdit::apply(EditOp op, OpRun run)
{
    const QImage source = beginOp();
    finishOp(ApplyEditOp(source, op, run), EditOpQuarterTurns(op));
}

bool PhotoEdit::channelStep(Channel channel, int step, OpRun run)
{
    // Checked before beginOp, so a refused step keeps the undo state of the last operation.
    if (!ChannelStepActs(counter(channel), step))
        return false;
    const QImage source = beginOp();
    finishChannelStep(channel, step, ApplyChannelStep(source, channel, step, run));
    return true;
}

void PhotoEdit::finishChannelStep(Channel channel, int step, QImage result)
{
    if (result.isNull())
        return;
    finishOp(std::move(result));
    // The counter moves only after a non-null result, so a failed step does not count toward the
    // ±100 limit.
    counters_[std::size_t(channel)] += step;
}

QRect PhotoEdit::paintGrey(QImage& loupe, int qx, int qy)
{
    // Paints into photo_ directly, without touching the undo state or the modified flag.
    return PaintGreyBlock(photo_, loupe, qx, qy);
}

bool PhotoEdit::undo()
{
    if (undo_.isNull())
        return false;
    // The undo state is not cleared, so repeated undos return the same photo; both images now
    // share their pixels until one of them is changed.
    photo_ = undo_;
    quarterTurns_ = undoQuarterTurns_;
    return true;
}

std::optional<QString> EditedCopyPath(const QString& tempDir, const QString& photoPath,
                                      const std::function<bool(const QString&)>& exists)
{
    const QString base = tempDir + "/" + PhotoBase(photoPath);
    // Candidates are tried in the order 0, 1, 2 …, so the first free number wins: with base0.jpg
    // and base1.jpg taken, the result ends in base2.jpg.
    for (int n = 0; n < 1000000; ++n) {
        const QString path = base + QString::number(n) + ".jpg";
        if (!exists(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QImage> LoadEditPhoto(const QString& path, bool autoLevels)
{
    auto decoded = zk::loadIntactImage(path);
    if (!decoded || decoded->image.isNull())
        return std::nullopt;
    // Converts to 24-bit RGB with transparent pixels laid on white, the only format the operations
    // accept.
    QImage photo = ToEditable(decoded->image);
    decoded->image = QImage(); // one photo in memory, not two
    if (photo.isNull())
        return std::nullopt;
    if (autoLevels)
        AutoLevels(photo);
    return photo;
}

} // namespace compose
