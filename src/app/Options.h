#pragma once
// The option dialogs of a new order: one two-choice dialog, driven by a table
// row per dialog (texts, pictures, the value each choice gives and the member
// that receives it).
#include "widgets/ButtonFaces.h"
#include "widgets/Dialogs.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The member an option dialog answers.
enum class OptionTarget {
    ServiceKind,      // the dialog's own: 0 prints, 4 photo album
    ProfessionalMode, // main window; written by the dialog
    PaperCode,        // format window; the caller copies Answer
    WymusBox,         // format window (1 checked: forced format); the caller copies Answer
    DefaultProfile,   // format window (1 true); the caller copies Answer
    MoreSaturation,   // main window; written by the dialog
};

// The motifs of the choices' pictures.
enum class OptionPicture {
    Prints,
    PhotoBook,
    Professional,
    Standard,
    DeviceDLab,
    DeviceTheta,
    DigitalFormat,
    TraditionalFormat,
    WithProfile,
    WithoutProfile,
    MoreSaturation,
};

// One picture button of an option dialog.
struct OptionChoice {
    QString control;    // object name ("CheckBtn")
    QByteArray handler; // slot its click runs ("CheckBtnClick")
    int value = 0;      // what the target receives
    OptionPicture picture = OptionPicture::Standard;
    QRect geometry; // on the inner panel
    QRect motif;    // where the motif lies inside the button
};

// A text of an option dialog, on the inner panel (over a button it lets the
// mouse through to the button).
struct OptionText {
    QString name; // object name ("Label1")
    QString text; // line breaks as "\r\n"
    QRect geometry;
    int pixelSize = 13;
    bool bold = false;
    Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop;
    unsigned colour = 0x800000;                        // 0xBBGGRR
    std::optional<unsigned> background = std::nullopt; // a strip behind the text
};

// The table row of an option dialog.
struct OptionRow {
    QString name; // the name of its global
    QSize size;
    OptionTarget target = OptionTarget::ServiceKind;
    std::optional<int> valueOnShow; // every showing starts from this answer
    QList<OptionChoice> choices;    // upper (or left) first
    QList<OptionText> texts;
};

// The row of a dialog by the name of its global; nullptr for an unknown name.
const OptionRow* optionRow(const QString& name);

// The picture of a choice in one of its three states.
QImage optionPicture(OptionPicture picture, QSize size, QRect motif, FaceState state);

// A two-choice option dialog. Every choice writes its value into Answer (and,
// for the main window's members, into that member), ends with modal result 1
// and closes; the system close ends with 2 and leaves the answer unchanged.
// Answers owned by the format window stay in Answer: the caller loads the
// member's present value into Answer before showing, and copies it back after.
class TFOption : public TBorderlessDialog {
    Q_OBJECT
public:
    // globalName chooses the table row ("FWymus", "FPapier", "FProfil",
    // "FWyborGadzetow", "FWersja", "FSaturacja").
    TFOption(const QString& globalName, const QString& caption, QWidget* parent = nullptr);

    // The answer, in the target member's terms (Booleans as 0 and 1).
    int Answer = 0;
    // FWyborGadzetow's answer under the name the other windows read.
    int& ServiceKind = Answer;

    OptionTarget target() const;

public slots:
    void StopBtnClick();
    void CheckBtnClick();
    void CancelBtnClick();
    void WCButton1Click();
    void WCButton2Click();
    // The service chooser's gadget categories 2 and 3 (WCButton1Click gives 1).
    void WCButton4Click();
    void WCButton3Click();

protected:
    void beforeShowing() override;

private:
    void choose(const char* handler);
    void chooseGadgets(int kind);
    bool* mainWindowMember() const;

    const OptionRow* row_ = nullptr;
};
