#pragma once
// The base of the system's borderless dialogs. A dialog is its table row (size,
// text, buttons and the handler each button runs) plus the few members and
// handlers of its own class.
#include "platform/ui/Form.h"
#include "widgets/Panels.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>

class QLabel;
class TWCButton;

// One picture button of a dialog.
struct DialogButton {
    QString control;    // object name ("DodajBtn")
    QString face;       // row of the face table
    QString label;      // small navy label under the button; empty for none
    QByteArray handler; // slot that a click runs ("DodajBtnClick")
    QPoint pos;         // top left on the inner panel
    bool visible = true;
};

// The table row of a dialog.
struct DialogRow {
    QString name;    // object name: the name of its global
    QString caption; // window title (no caption bar shows it)
    QSize size;
    QString text; // the red text beside the warning sign; empty: no sign and no text
    bool stayOnTop = false;
    QList<DialogButton> buttons;
};

// Sizes and places of the common small look: a 319 x 151 window, the warning
// sign at the top left, the text beside it, one or two buttons below.
namespace smalldialog {
inline constexpr QSize kSize{319, 151};
inline constexpr QPoint kLeft{78, 66};
inline constexpr QPoint kRight{178, 66};
inline constexpr QPoint kMiddle{128, 66};
} // namespace smalldialog

// A borderless dialog: a grey (0x808080) window with an inner panel in
// 0xD1D3D4 two pixels in from its edge; centred at every showing; dragged by
// its panel; modal result 1 goes on, 2 goes back. Escape does nothing unless a
// dialog says so; the system close runs no button handler, ends with 2 and
// leaves the result members as they are (or as the showing set them).
class TBorderlessDialog : public zk::Form {
    Q_OBJECT
public:
    explicit TBorderlessDialog(const DialogRow& row, QWidget* parent = nullptr);

    QWidget* panel() const { return panel_; }
    TWCButton* button(const QString& control) const;

    // Test seam answers (for Form::setModalHandler): what a showing answered by
    // that button, or closed without a button, leaves in the modal result and
    // the result members. Returns the modal result.
    int answerByButton(const QString& control);
    int answerByClose();

protected:
    // What every showing starts from; nothing by default.
    virtual void beforeShowing() {}
    void FormShow() override;

    void goOn() { setModalResult(zk::mrOk); }
    void goBack() { setModalResult(zk::mrCancel); }

    // A label on the panel.
    QLabel* addLabel(const QString& name, const QString& text, const QRect& geometry, const QColor& colour,
                     int pixelSize, bool bold = false);

private:
    void addButton(const DialogButton& spec);

    QWidget* panel_ = nullptr;
    QList<std::pair<TWCButton*, QByteArray>> handlers_;
};

// The system writes line breaks as "\r\n"; a label shows them as "\n".
QString shownText(const QString& systemText);

// Colours the system names (given as 0xBBGGRR).
namespace dialogcolours {
inline constexpr unsigned kWindow = 0x808080; // grey frame
inline constexpr unsigned kPanel = 0xD1D3D4;  // inner panel
inline constexpr unsigned kNavy = 0x800000;
inline constexpr unsigned kRed = 0x0000FF;
inline constexpr unsigned kPurple = 0x800080;
} // namespace dialogcolours
