#pragma once
// The photo editor's working state without its window: the photo, the one-level
// undo state, the colour channel counters and the modified flag, with every
// operation of the editor's buttons.
#include "compose/rules/PhotoOps.h"

#include <QImage>
#include <QString>

#include <array>
#include <optional>

namespace compose {

// The operations of the editor's buttons that change the whole photo.
enum class EditOp {
    TurnHalf,       // "obrót o 180"
    TurnQuarter,    // "obrót o 90": a quarter turn clockwise
    Grey,           // "B&W"
    Sepia,          // "sepia"
    Brighter,       // add (+5, +5, +5)
    Darker,         // add (-5, -5, -5)
    MoreContrast,   // contrast step +1
    LessContrast,   // contrast step -1
    MoreSaturation, // saturation +0.02
    LessSaturation, // saturation -0.02
};

// The text the status line shows while the operation runs.
QString EditOpStatus(EditOp op);

// The quarter turns clockwise by which the operation turns the photo (0, 1 or 2).
int EditOpQuarterTurns(EditOp op);

// The photo after the operation (a null picture when the photo is not editable).
QImage ApplyEditOp(const QImage& photo, EditOp op, OpRun run = {});

// The colour channels with a counter each: red L1, green L2, blue L3.
enum class Channel { Red = 0, Green = 1, Blue = 2 };

// A counter is the sum of the steps of ±5 given to its channel, within -100..100.
inline constexpr int kChannelStep = 5;
inline constexpr int kChannelLimit = 100;
// Whether a step of `step` (+5 or -5) acts on a counter at `counter`: a plus step
// only below 100, a minus step only above -100.
bool ChannelStepActs(int counter, int step);
// The photo with `step` added to one channel.
QImage ApplyChannelStep(const QImage& photo, Channel channel, int step, OpRun run = {});

class PhotoEdit {
public:
    const QImage& photo() const { return photo_; }
    bool hasUndo() const { return !undo_.isNull(); }
    const QImage& undoState() const { return undo_; }
    bool modified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }
    int counter(Channel c) const { return counters_[std::size_t(c)]; }
    // Whether the photo stands turned against the photo loaded (turns that
    // cancel out, an undo past a turn and a reset leave it unturned): a copy
    // of an unturned photo carries the loaded file's orientation on.
    bool turned() const { return quarterTurns_ % 4 != 0; }

    // A freshly loaded photo: the undo state emptied, the counters at 0; `modified`
    // as the loading decides (the automatic levels make a photo count as changed).
    void load(QImage photo, bool modified);
    // The photo reloaded by reset: counted as changed, the counters at 0, the undo
    // state left as it is.
    void reset(QImage photo);
    // Closing: the photo and the undo state emptied.
    void clear();

    // An operation in two halves, so the work can run elsewhere: begin saves the
    // undo state (the current photo, its pixels shared, not copied) and returns the
    // photo to work on; finish puts the result in place, turned by `quarterTurns`
    // (EditOpQuarterTurns) against the photo before it, and marks the photo
    // changed. A null result leaves the photo as it was (the undo state stays saved).
    QImage beginOp();
    void finishOp(QImage result, int quarterTurns = 0);

    // The second half of a channel step (see channelStep): the result in place and
    // the counter moved.
    void finishChannelStep(Channel channel, int step, QImage result);

    // Both halves in one call.
    void apply(EditOp op, OpRun run = {});
    // A channel button: false, changing nothing, when the counter is at its limit;
    // otherwise the undo state is saved, the channel stepped, the counter moved and
    // the photo marked changed.
    bool channelStep(Channel channel, int step, OpRun run = {});
    // The undo state := the current photo (entering crop or red-eye mode).
    void saveUndo()
    {
        undo_ = photo_;
        undoQuarterTurns_ = quarterTurns_;
    }
    // One red-eye brush stroke at (qx, qy), read from `loupe` and written to both
    // (see PaintGreyBlock); the block painted.
    QRect paintGrey(QImage& loupe, int qx, int qy);

    // The undo state back into the photo; it stays saved, so a second undo gives
    // the same photo. Neither the counters nor the modified flag change. False
    // when there is no undo state.
    bool undo();

private:
    QImage photo_;
    QImage undo_;
    int quarterTurns_ = 0; // clockwise, of photo_ against the photo loaded
    int undoQuarterTurns_ = 0;
    bool modified_ = false;
    std::array<int, 3> counters_{0, 0, 0};
};

// Where the editor writes an edited copy: tempDir + "/" + the photo's file name
// less its last four characters + the first number n from 0 for which no such
// ".jpg" exists (`exists` is asked about full paths). A name of four characters
// or fewer gives the bare numbers ("0.jpg"). Nullopt only when a million names
// are taken.
std::optional<QString> EditedCopyPath(const QString& tempDir, const QString& photoPath,
                                      const std::function<bool(const QString&)>& exists);

// The photo of a file as the editor works on it: full size, 24-bit, transparent
// pixels on white; with `autoLevels` the automatic levels correction applied.
// Nullopt when the file cannot be read or is a damaged JPEG (loadIntactImage).
std::optional<QImage> LoadEditPhoto(const QString& path, bool autoLevels);

} // namespace compose
