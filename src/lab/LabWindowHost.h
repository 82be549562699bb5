#pragma once
// What the lab's windows (the login and the sending window) need of the main
// window, which implements it.
#include <QIcon>
#include <QString>

namespace zk {
class ThumbList;
}

class LabWindowHost {
public:
    virtual ~LabWindowHost() = default;
    // The main window's caption: a run names the program by it (the user
    // agent, the first line of the order descriptions); the login adds the
    // customer's name to it.
    virtual QString programCaption() const = 0;
    virtual void setProgramCaption(const QString& caption) = 0;
    // The main window's icon: the picture of the notification-area icon.
    virtual QIcon programIcon() const = 0;
    // The options of the order that the option dialogs set.
    virtual bool professionalMode() const = 0;
    virtual bool moreSaturation() const = 0;
    // The main window's order list: the order of the mail-only edition.
    virtual zk::ThumbList* mainOrderList() const = 0;
    // The gadget designer's products: the items of a product order; nullptr
    // before the designer exists.
    virtual zk::ThumbList* gadgetProducts() const = 0;
    // Frees the windows, the threads, the settings and the folder lock, in
    // order, before the login starts the program afresh in this process.
    virtual void shutDownProgram() = 0;
};
