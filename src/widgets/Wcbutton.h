#pragma once
#include <QFont>
#include <QImage>
#include <QWidget>

// The picture button of every window: painted from three pictures (resting,
// pointer over, pressed) with an optional centred caption, optionally latching.
// It never takes the keyboard focus; only the left button works it.
class TWCButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Down READ Down WRITE setDown)
    Q_PROPERTY(bool Check READ Check WRITE setCheck)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    enum class Shown { Resting, Over, Pressed };

    explicit TWCButton(QWidget* parent = nullptr);

    // Giving the resting picture sizes the button to it.
    void setPicFrom(const QImage& picture);
    void setPicTo(const QImage& picture);
    void setPicDown(const QImage& picture);
    // The pictures changed in place: no resize, the next paint shows them.
    QImage& PicFrom() { return picFrom_; }
    QImage& PicTo() { return picTo_; }
    QImage& PicDown() { return picDown_; }

    bool Down() const { return down_; }
    void setDown(bool down);
    bool Check() const { return check_; }
    void setCheck(bool check);
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    QFont Font() const { return font_; }
    void setButtonFont(const QFont& font);

    Shown shown() const { return shown_; }
    // The picture that a paint draws now.
    const QImage& shownPicture() const;

signals:
    void OnClick();
    void OnMouseDown();
    void OnMouseUp();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picFrom_;
    QImage picTo_;
    QImage picDown_;
    bool down_ = false;
    bool check_ = false;
    QString caption_;
    QFont font_;
    Shown shown_ = Shown::Resting;
    bool inside_ = false;
    bool pressed_ = false;
};
