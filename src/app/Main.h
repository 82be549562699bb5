#pragma once
#include "platform/ui/Form.h"

#include <QString>

// The main window: the application's main form; closing it ends the program.
class TA : public zk::Form {
    Q_OBJECT
public:
    explicit TA(QWidget* parent = nullptr);

    int ProgramVersion = 0;
    QString VersionText;
    // Edition switches, fixed by the constructor.
    bool LabBrand = false;
    quint8 PriceVariant = 0;
    bool ShowServiceChooser = false;
    bool MailOnlyNotice = false;
    bool MailOnlyEdition = false;
};
