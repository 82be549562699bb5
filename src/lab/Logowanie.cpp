/*
 * Builds the login window, keeps its fields in an INI file, sends the login request and, after an
 * accepted login, refreshes the catalogue files and restarts the program when the format list
 * changed. Every request goes through waitForLab, which runs it off the window thread while the
 * fields are disabled and `busy_` makes the buttons, keys and close refuse. `labCancel_` is reset
 * at the start of each wait and cut when the program quits, so a quit ends the wait early and the
 * login goes no further. Status texts from the worker reach StatusLab as queued calls and are
 * flushed before the wait returns.
 */
#include "lab/Logowanie.h"
#include "order/rules/Edition.h"

#include "lab/Data.h"
#include "lab/LabWindowHost.h"
#include "lab/rules/CatalogueRefresh.h"
#include "lab/rules/LabHosts.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Aside.h"
#include "platform/ui/Messages.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kPanelColour = 0xD1D3D4;
// CaptionWithoutLogin cuts a caption at the first occurrence of this marker, so "Zenkavo
// (zalogowany jako user1)" becomes "Zenkavo".
const QString kLoginSuffix = QStringLiteral(" (zalogowany jako ");
// readFields and writeFields must use the same group, or stored fields are never found again.
const QString kGroup = QStringLiteral("TFLogin");

QLineEdit* edit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(geometry);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(geometry);
    return c;
}

// readFields compares the stored text case-insensitively with "True", so any other stored text
// reads back as unchecked.
QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// The main Return key and the keypad Enter key both count.
bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The catalogue requests, on the data module's client.
class HttpCatalogueSource : public CatalogueSource {
public:
    // Keeps a reference to the HTTP client, which must outlive this source. Each document name is
    // appended to `base`, and every request carries the same cancel token.
    HttpCatalogueSource(zk::HttpClient& http, QString base, const zk::CancelToken* cancel)
        : http_(http), base_(std::move(base)), cancel_(cancel)
    {
    }

    // A status of 0 gives no date. Any other status, an error one included, returns the requested
    // header as the HttpResult holds it.
    std::optional<QDateTime> headDate(const QString& document, CatalogueDate header) override
    {
        const zk::HttpResult r = http_.head(base_ + document, cancel_);
        if (r.status == 0)
            return std::nullopt;
        return header == CatalogueDate::Date ? r.date : r.lastModified;
    }

    // Any result that is not ok is logged and gives no answer. Otherwise the body is moved into
    // the answer along with its Last-Modified value.
    std::optional<CatalogueAnswer> get(const QString& document) override
    {
        zk::HttpResult r = http_.get(base_ + document, cancel_, zk::AnswerKind::Catalogue);
        if (!r.ok()) {
            qWarning("FLogin: %s: %s", qPrintable(document), qPrintable(r.error));
            return std::nullopt;
        }
        return CatalogueAnswer{std::move(r.body), r.lastModified};
    }

private:
    zk::HttpClient& http_;
    QString base_;
    const zk::CancelToken* cancel_;
};

// Shuts the program down in order and starts it afresh in this process.
[[noreturn]] void restartProgram(LabWindowHost* host)
{
    // The command line as the program got it: Qt removes its own options
    // from argv, the kernel's copy keeps them.
    std::vector<QByteArray> args;
    // The kernel's copy separates the arguments with NULs and ends with one. That last NUL is
    // chopped first, or split would add an empty final argument: "a\0b\0" becomes "a\0b", which
    // splits into [a, b].
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        QByteArray all = cmdline.readAll();
        if (all.endsWith('\0'))
            all.chop(1);
        for (const QByteArray& a : all.split('\0'))
            args.push_back(a);
    }
    // Falls back to Qt's argument list when the file can't be read or its first argument is empty.
    if (args.empty() || args.front().isEmpty()) {
        args.clear();
        for (const QString& a : QCoreApplication::arguments())
            args.push_back(QFile::encodeName(a));
    }
    // The program name is used as a last resort, so that argv[0] always exists.
    if (args.empty())
        args.push_back(QByteArrayLiteral("zenkavo"));
    // The windows, the threads, the settings and the folder lock go first.
    if (host)
        host->shutDownProgram();
    // The pointers point into the byte arrays in `args`, which stay alive until execv. execv also
    // needs the list to end with a null pointer.
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv replaces the process image without flushing stdio buffers, so pending output is
    // written now or lost.
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // A failed start is not reported; this instance ends all the same.
    std::fprintf(stderr, "zenkavo: cannot start again: %s\n", std::strerror(errno));
    // _Exit skips atexit handlers and static destructors, since the shutdown above has already
    // run.
    std::_Exit(0);
}

// A function-local static holds the one handler shared by every window. It is created on first use
// and stays empty until setRestartHandler is called, in which case refreshCatalogues falls back to
// restartProgram.
TFLogin::RestartHandler& restartHandler()
{
    static TFLogin::RestartHandler handler;
    return handler;
}

} // namespace

TFLogin::TFLogin(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FLogin");
    setWindowTitle(QStringLiteral("Logowanie"));
    setBorderless(true);
    setKeyPreview(true);
    setFixedSize(500, 382);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);

    Panel1 = colourPanel(this, QRect(0, 0, 500, 30), 0x404040);
    Panel1->setObjectName("Panel1");
    Label9 = plainLabel(Panel1, "Label9", QStringLiteral("Logowanie"), QRect(10, 0, 480, 30));
    QFont titleFont("Arial");
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    Label9->setFont(titleFont);
    QPalette titlePal = Label9->palette();
    titlePal.setColor(QPalette::WindowText, Qt::white);
    Label9->setPalette(titlePal);
    // The window has no system border, so dragging the title panel or its label is what moves it.
    enableDrag(Panel1);
    enableDrag(Label9);

    QFrame* fields = colourPanel(this, QRect(2, 32, 496, 252), kPanelColour);
    Label1 = plainLabel(fields, "Label1", QStringLiteral("Witamy w programie"), QRect(10, 8, 476, 22));
    QFont welcome("Arial");
    welcome.setPointSize(12);
    welcome.setBold(true);
    Label1->setFont(welcome);
    Label2 =
        plainLabel(fields, "Label2",
                   QStringLiteral("Wpisz login i hasło jeśli chcesz wejść do programu lub sprawdzić wysłane zdjęcia"),
                   QRect(10, 32, 476, 36));
    Label2->setWordWrap(true);

    plainLabel(fields, "Label3", QStringLiteral("Login:"), QRect(40, 76, 80, 22));
    Edit1 = edit(fields, "Edit1", QRect(130, 76, 200, 22));
    Edit1->setMaxLength(20);
    plainLabel(fields, "Label4", QStringLiteral("Hasło:"), QRect(40, 104, 80, 22));
    Edit2 = edit(fields, "Edit2", QRect(130, 104, 200, 22));
    Edit2->setMaxLength(20);
    Edit2->setEchoMode(QLineEdit::Password);

    ProxyBox = checkBox(fields, "ProxyBox", QStringLiteral("Używaj serwera proxy"), QRect(40, 136, 300, 20));
    Label7 = plainLabel(fields, "Label7", QStringLiteral("Adres"), QRect(60, 162, 45, 22));
    Proxy = edit(fields, "Proxy", QRect(105, 162, 200, 22));
    Label6 = plainLabel(fields, "Label6", QStringLiteral("Port"), QRect(320, 162, 35, 22));
    Port = edit(fields, "Port", QRect(355, 162, 70, 22));
    for (QWidget* w : std::initializer_list<QWidget*>{Label7, Proxy, Label6, Port})
        w->setEnabled(false);
    NoweBox = checkBox(fields, "NoweBox", QStringLiteral("Zdjęcia w nowym zleceniu"), QRect(40, 194, 300, 20));
    // NoweBox is not among the stored fields, so it starts checked in every run.
    NoweBox->setChecked(true);
    InfoBox =
        checkBox(fields, "InfoBox", QStringLiteral("Informuj mnie o ważnych zdarzeniach"), QRect(40, 218, 300, 20));
    InfoBox->setChecked(true);

    QFrame* actions = colourPanel(this, QRect(2, 286, 496, 94), kPanelColour);
    StatusLab = plainLabel(actions, "StatusLab", QString(), QRect(10, 6, 476, 20));
    StatusLab->setAlignment(Qt::AlignCenter);
    QFont bold = StatusLab->font();
    bold.setBold(true);
    StatusLab->setFont(bold);

    LoginBtn = pictureButton(actions, "LoginBtn", {QStringLiteral("zaloguj"), Glyph::Next, {90, 50}}, QPoint(8, 34));
    PassBtn =
        pictureButton(actions, "PassBtn", {QStringLiteral("zmień\nhasło"), Glyph::None, {90, 50}}, QPoint(105, 34));
    RegBtn = pictureButton(actions, "RegBtn", {QStringLiteral("rejestracja"), Glyph::None, {90, 50}}, QPoint(202, 34));
    CheckBtn = pictureButton(actions, "CheckBtn", {QStringLiteral("sprawdź\nzdjęcia"), Glyph::Zoom, {90, 50}},
                             QPoint(299, 34));
    CancelBtn =
        pictureButton(actions, "CancelBtn", {QStringLiteral("anuluj"), Glyph::Cross, {90, 50}}, QPoint(396, 34));

    // These connections are made before readFields, so a stored checked ProxyBox fires toggled and
    // enables the proxy fields.
    connect(ProxyBox, &QCheckBox::toggled, this, &TFLogin::ProxyBoxClick);
    connect(NoweBox, &QCheckBox::toggled, this, &TFLogin::ProxyBoxClick);
    connect(InfoBox, &QCheckBox::toggled, this, &TFLogin::ProxyBoxClick);
    connect(LoginBtn, &TWCButton::OnClick, this, &TFLogin::LoginBtnClick);
    connect(PassBtn, &TWCButton::OnClick, this, &TFLogin::PassBtnClick);
    connect(RegBtn, &TWCButton::OnClick, this, &TFLogin::RegBtnClick);
    connect(CheckBtn, &TWCButton::OnClick, this, &TFLogin::CheckBtnClick);
    connect(CancelBtn, &TWCButton::OnClick, this, &TFLogin::CancelBtnClick);

    // The stored fields are in the controls from the start, so that a run
    // that never shows the window writes them back unchanged.
    readFields();
    centerOnScreen();
}

// The destructor writes the fields as the window's last act, covering runs in which it never hid.
TFLogin::~TFLogin()
{
    writeFields();
}

void TFLogin::setRestartHandler(RestartHandler handler)
{
    restartHandler() = std::move(handler);
}

// The program name is the executable's name without its last suffix. For an executable named
// zenkavo and a config location of ~/.config, the file is ~/.config/zenkavo/zenkavo.conf.
QString TFLogin::StorageFile()
{
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (program.isEmpty())
        program = QStringLiteral("zenkavo");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + program +
           QLatin1Char('/') + program + QStringLiteral(".conf");
}

// When the file is missing the controls keep their defaults. Otherwise only the keys present in
// the file overwrite a control.
void TFLogin::readFields()
{
    const QString path = StorageFile();
    if (!QFileInfo::exists(path))
        return;
    QSettings store(path, QSettings::IniFormat);
    store.beginGroup(kGroup);
    const auto text = [&store](const char* name, QLineEdit* e) {
        if (store.contains(name))
            e->setText(store.value(name).toString());
    };
    const auto checked = [&store](const char* name, QCheckBox* c) {
        if (store.contains(name))
            c->setChecked(store.value(name).toString().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0);
    };
    text("Edit1_Text", Edit1);
    text("Edit2_Text", Edit2);
    text("Port_Text", Port);
    text("Proxy_Text", Proxy);
    checked("ProxyBox_Checked", ProxyBox);
    checked("InfoBox_Checked", InfoBox);
    store.endGroup();
}

void TFLogin::writeFields()
{
    const QString path = StorageFile();
    const QString folder = QFileInfo(path).absolutePath();
    // The file holds the password: only its owner may read the folder and the file.
    if (!QDir().mkpath(folder)) {
        qWarning("FLogin: cannot create %s", qPrintable(folder));
        return;
    }
    // Owner-only access to the folder (read, write, search), because the file holds the password.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSettings can leave a truncated file behind on a full disk and still
    // report success, so it writes a scratch copy, which is read back and
    // checked, and only then put in place through the checked writer.
    const QString scratch = path + QStringLiteral(".new");
    // Removes a scratch file left behind by an earlier failed write.
    QFile::remove(scratch);
    // Copying the existing file first keeps its other groups and keys, since the checked bytes
    // later replace the whole file.
    if (QFileInfo::exists(path) && !QFile::copy(path, scratch)) {
        qWarning("FLogin: cannot copy %s", qPrintable(path));
        return;
    }
    const std::pair<const char*, QString> values[] = {
        {"Edit1_Text", Edit1->text()},
        {"Edit2_Text", Edit2->text()},
        {"Port_Text", Port->text()},
        {"Proxy_Text", Proxy->text()},
        {"ProxyBox_Checked", boolText(ProxyBox->isChecked())},
        {"InfoBox_Checked", boolText(InfoBox->isChecked())},
        {"FormVersion", QStringLiteral("0")},
    };
    bool written = false;
    {
        QSettings store(scratch, QSettings::IniFormat);
        store.beginGroup(kGroup);
        for (const auto& [key, value] : values)
            store.setValue(key, value);
        store.endGroup();
        store.sync();
        written = store.status() == QSettings::NoError;
    }
    // Read back under a name QSettings has not seen in this run: its cache
    // would otherwise answer with the values just set, whatever reached the disk.
    static int round = 0;
    const QString check = scratch + QString::number(++round);
    QFile::remove(check);
    // A failed rename counts as a failed write.
    written = written && QFile::rename(scratch, check);
    if (written) {
        QSettings reread(check, QSettings::IniFormat);
        reread.beginGroup(kGroup);
        // Every stored value must read back exactly as it was set.
        for (const auto& [key, value] : values)
            written = written && reread.value(key).toString() == value;
    }
    // Without checked bytes, writeFileChecked is never called and the real file is left as it was.
    const auto bytes = written ? zk::readWholeFile(check) : std::nullopt;
    QFile::remove(scratch);
    QFile::remove(check);
    const zk::FileWrite stored = bytes ? zk::writeFileChecked(path, *bytes) : zk::FileWrite{};
    if (!stored) {
        qWarning("FLogin: cannot write %s %s", qPrintable(path), qPrintable(stored.error));
        return;
    }
    // After writing, the file is readable and writable by its owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Each showing starts logged out and rereads the file. It then re-applies the proxy fields'
// enabled state, because the checked state of the box may have changed.
void TFLogin::FormShow()
{
    LoggedIn = false;
    readFields();
    StatusLab->clear();
    ProxyBoxClick();
}

// A close requested during a login is turned into no action.
void TFLogin::FormClose(zk::CloseAction& action)
{
    // Nothing closes the window while the lab is being asked.
    if (busy_)
        action = zk::CloseAction::None;
}

void TFLogin::hideEvent(QHideEvent* event)
{
    zk::Form::hideEvent(event);
    // Only hides the program itself asks for write the fields; spontaneous ones coming from the
    // window system do not.
    if (!event->spontaneous())
        writeFields();
}

void TFLogin::ProxyBoxClick()
{
    const bool on = ProxyBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Proxy, Port, Label7, Label6})
        w->setEnabled(on);
}

// Returning true marks the key as handled. While busy every key is swallowed. Escape closes the
// window, and Enter in either edit logs in. Any other key goes on to the focused control.
bool TFLogin::FormKeyDown(QKeyEvent* event)
{
    // While the lab is being asked no key acts.
    if (busy_)
        return true;
    if (event->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (isEnter(event)) {
        QWidget* focus = focusWidget();
        if (focus == Edit1)
            return Edit1KeyDown(event);
        if (focus == Edit2)
            return Edit2KeyDown(event);
    }
    return false;
}

bool TFLogin::FormKeyUp(QKeyEvent* event)
{
    // Enter released in the login or password edit is swallowed.
    QWidget* focus = focusWidget();
    // The Enter release is swallowed whenever its press could have started a login.
    return busy_ || (isEnter(event) && (focus == Edit1 || focus == Edit2));
}

bool TFLogin::Edit1KeyDown(QKeyEvent* event)
{
    if (!isEnter(event))
        return false;
    LoginBtnClick();
    return true;
}

// Enter in the password edit acts exactly as it does in the login edit.
bool TFLogin::Edit2KeyDown(QKeyEvent* event)
{
    return Edit1KeyDown(event);
}

void TFLogin::CancelBtnClick()
{
    // While a login is in hand the press is ignored.
    if (!busy_)
        close();
}

void TFLogin::PassBtnClick()
{
    // The lab's pages follow the edition's brand.
    if (!busy_)
        zk::OpenUrl(LabPageUrl(LabPage::ChangePassword, CurrentEdition().LabBrand));
}

void TFLogin::RegBtnClick()
{
    if (!busy_)
        zk::OpenUrl(LabPageUrl(LabPage::Registration, CurrentEdition().LabBrand));
}

void TFLogin::CheckBtnClick()
{
    if (!busy_)
        zk::OpenUrl(LabPageUrl(LabPage::Gallery, CurrentEdition().LabBrand));
}

QString TFLogin::CaptionWithoutLogin(const QString& caption)
{
    const qsizetype at = caption.indexOf(kLoginSuffix);
    return at < 0 ? caption : caption.left(at);
}

QString TFLogin::LoggedInCaption(const QString& captionBeforeLogin, const QString& user)
{
    // For example, "Zenkavo" and "user1" become "Zenkavo (zalogowany jako user1)", with any
    // earlier suffix dropped first.
    return CaptionWithoutLogin(captionBeforeLogin) + kLoginSuffix + zk::cleanHeaderValue(user) + QLatin1Char(')');
}

void TFLogin::setLoggedInCaption(const QString& user)
{
    if (!host_)
        return;
    // The caption is taken at the first login only, so a later login as another user replaces the
    // suffix instead of adding a second one.
    if (CaptionBeforeLogin.isEmpty())
        CaptionBeforeLogin = CaptionWithoutLogin(host_->programCaption());
    const QString caption = LoggedInCaption(CaptionBeforeLogin, user);
    host_->setProgramCaption(caption);
    // The two order windows, when they exist, take the same caption.
    if (FWybrane)
        FWybrane->setWindowTitle(caption);
    if (FOdbior)
        FOdbior->setWindowTitle(caption);
}

void TFLogin::LoginBtnClick()
{
    if (busy_ || !DM || !host_)
        return;
    // The Idle guard clears busy_ on every return below.
    busy_ = true;
    struct Idle {
        bool& busy;
        ~Idle() { busy = false; }
    } idle{busy_};

    const QString user = Edit1->text();
    // Credentials and proxy are set on the shared client before the request and stay set after it.
    DM->HTTP.setCredentials(user, Edit2->text());
    if (ProxyBox->isChecked())
        DM->HTTP.setProxy(Proxy->text(), zk::StrToIntDef(Port->text(), 8080));
    else
        DM->HTTP.setProxy(QString(), 0);
    // The box is read now, but its value is applied only when the lab's answer is ok.
    const bool newOrderSession = NoweBox->isChecked();

    StatusLab->setText(QStringLiteral("Łączenie z serwerem..."));

    const LoginServerRow row = LoginServer(CurrentEdition().MailOnlyEdition, CurrentEdition().LabBrand);
    const QString url = QStringLiteral("http://") + row.host + row.folder + QStringLiteral("index.php?ver=") +
                        QString::number(CurrentEdition().ProgramVersion);
    zk::HttpResult answer;
    // A quit ended the wait, so nothing further is shown.
    if (!waitForLab([&] { answer = DM->HTTP.get(url, &labCancel_); }))
        return;
    if (answer.ok())
        DM->Session.NewOrderSession = newOrderSession;
    if (answer.status != 200 && !answer.error.isEmpty())
        qWarning("FLogin: login: %s", qPrintable(answer.error));

    switch (answer.status) {
    case 200:
        LoggedIn = true;
        setLoggedInCaption(user);
        // If a quit interrupts the catalogue refresh, no modal result is set.
        if (!refreshCatalogues())
            return;
        setModalResult(zk::mrOk);
        // Outside a modal loop the window is hidden directly, and that hide also writes the
        // fields.
        if (!inModalLoop())
            hide();
        return;
    case 401:
        LoggedIn = false;
        StatusLab->setText(QStringLiteral("Podano błędne hasło lub użytkownika !"));
        return;
    case 402:
        LoggedIn = false;
        StatusLab->setText(QStringLiteral("Nie można się zalogować."));
        zk::ShowMessage(QStringLiteral(
            "Wykryto nowszą wersję programu. Proszę ściągnąć najnowszą wersję aby móc wysyłać zdjęcia."));
        return;
    default:
        LoggedIn = false;
        StatusLab->setText(QStringLiteral("Błąd podczas łączenia z serwerem !"));
        return;
    }
}

bool TFLogin::waitForLab(const std::function<void()>& requests)
{
    // Resetting the token keeps a cut from an earlier wait from cancelling this one.
    labCancel_.reset();
    // The fields act without a handler that could refuse them, so they are
    // disabled; the buttons' and keys' handlers refuse while busy.
    const QPointer<QWidget> focus = focusWidget();
    const std::initializer_list<QWidget*> fields{Edit1, Edit2, ProxyBox, Proxy, Port, NoweBox, InfoBox};
    for (QWidget* w : fields)
        w->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    zk::AsideWait cut;
    cut.stop = [this] { labCancel_.cancel(); };
    // The result is false when the program's quit ended the wait.
    const bool ended = zk::RunAside(requests, cut);
    QGuiApplication::restoreOverrideCursor();
    // Status texts the requests queued are shown before anything follows them.
    QCoreApplication::sendPostedEvents(StatusLab, QEvent::MetaCall);
    for (QWidget* w : fields)
        w->setEnabled(true);
    // The loop above enabled every field, so the proxy's fields are put back as the box says.
    ProxyBoxClick(); // the proxy's fields as its box says
    if (focus)
        focus->setFocus();
    return ended;
}

bool TFLogin::refreshCatalogues()
{
    const LoginServerRow row = LoginServer(CurrentEdition().MailOnlyEdition, CurrentEdition().LabBrand);
    // The catalogues come from the same host and folder as the login request, and they share its
    // cancel token.
    HttpCatalogueSource source(DM->HTTP, QStringLiteral("http://") + row.host + row.folder, &labCancel_);
    const Edition edition = CurrentEdition();
    const QString folder = zk::AppDir();
    // The status texts reach the window thread in order.
    const auto status = [label = StatusLab](const QString& text) {
        QMetaObject::invokeMethod(
            label, [label, text] { label->setText(text); }, Qt::QueuedConnection);
    };
    bool formatsWritten = false;
    if (!waitForLab([&] {
            formatsWritten = RefreshCatalogues(edition.LabBrand, edition.PriceVariant, folder, source, status);
        }))
        return false;
    // With no new format list there is no restart, and the login goes on.
    if (!formatsWritten)
        return true;
    zk::ShowMessage(QStringLiteral("Aplikacja zaktualizowała listę dostępnych formatów."));
    // A set handler may return, which is why true follows. restartProgram never returns.
    if (const RestartHandler& handler = restartHandler())
        handler();
    else
        restartProgram(host_);
    return true;
}

// Stays null until the main window creates the instance.
TFLogin* FLogin = nullptr;
