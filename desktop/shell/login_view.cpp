/*
 * Shows the sign-in page in a web engine view that has its own profile, and passes the page's
 * answer on. createLoginApp() builds the view and injects the web channel library along with a
 * bootstrap that binds the published object to the page's global qtObject. It then publishes a
 * LoginObject that answers only while the page is on the sign-in origin, and loads the page. An
 * answer closes the view and is re-emitted by the launcher. Closing without an answer unmasks the
 * main window, and closeView makes the launcher schedule both objects for deletion.
 */
#include "desktop/shell/login_view.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "desktop/api/auth_info.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/core/interface_language.h"
#include "desktop/shell/login_address.h"
#include "desktop/widgets/kit/screen_fit.h"

namespace {

const char kChannelScript[] = ":/qtwebchannel/qwebchannel.js";
// Appended to the channel library in one script, so QWebChannel is defined here; qtObject stays
// undefined until the channel's callback runs.
const char kBootstrap[] =
    "\nvar qtObject;\nnew QWebChannel(qt.webChannelTransport, function(channel) {     "
    "qtObject = channel.objects.qtObject;});console.log('qt init done');";
const int kViewWidth = 1024;
const int kViewHeight = 750;

// Scheme, host and port: what must match for the page to be the sign-in page.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(443) == b.port(443);
}

}  // namespace

LoginObject::LoginObject(std::function<bool()> caller_allowed) : callerAllowed(std::move(caller_allowed)) {}

void LoginObject::oauth(QStringList auth_info)
{
    // An empty check function lets every call through.
    if (callerAllowed && !callerAllowed()) {
        // A page that navigated away from the sign-in host gets no say.
        qWarning("sign-in answer refused: page is not on the sign-in origin");
        return;
    }
    emit authDone(auth_info.join(QLatin1Char(';')));
}

LoginView::LoginView(QWidget* parent) : QWebEngineView(parent), profile(new QWebEngineProfile(static_cast<QObject*>(nullptr)))
{
    // A fresh profile off the record: no cookie of an earlier sign-in, and
    // nothing of this one written to disk.
    setPage(new QWebEnginePage(profile, this));
}

LoginView::~LoginView()
{
    // A page must go before its profile.
    delete page();
    delete profile;
}

void LoginView::authDone(QString auth_string)
{
    authText = auth_string;
    close();
}

void LoginView::closeEvent(QCloseEvent* event)
{
    // An empty answer means the window closed without a sign-in, so the bus is told to lift the
    // mask over the main window.
    if (authText.isEmpty()) {
        emit GlobalConnector::getInstance()->sigUnMaskWindow();
    }
    emit closeView();
    event->accept();
}

LoginAppLancher::LoginAppLancher(QObject* parent) : QObject(parent)
{
    connect(this, SIGNAL(sigRaiseError(QString)), GlobalConnector::getInstance(), SIGNAL(sigRaiseError(QString)));
}

LoginAppLancher::~LoginAppLancher()
{
    // A web engine view must be gone before the application ends.
    delete view;
    delete object;
}

bool LoginAppLancher::injectChannelScript()
{
    QFile script(QString::fromLatin1(kChannelScript));
    if (!script.open(QIODevice::ReadOnly)) {
        qDebug("Couldn't open qwebchannel.js file: %s", qPrintable(script.errorString()));
        return false;
    }
    qDebug("OK webEngineProfile");
    QWebEngineScript bootstrap;
    bootstrap.setSourceCode(QString::fromUtf8(script.readAll()) + QString::fromLatin1(kBootstrap));
    bootstrap.setName(QStringLiteral("qwebchannel.js"));
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    // DocumentCreation runs the script before the page's own scripts, so QWebChannel exists when
    // they start.
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setRunsOnSubFrames(false);

    // The cache is turned off and every cookie removed, so nothing of an earlier page stays in
    // this profile.
    QWebEngineProfile* profile = view->page()->profile();
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->cookieStore()->deleteAllCookies();
    view->page()->scripts().insert(bootstrap);
    return true;
}

void LoginAppLancher::publishAnswerObject(const QUrl& page_url)
{
    LoginView* shown = view;
    // The check reads the view's URL at call time, so an answer from a page that has navigated
    // elsewhere is refused; `shown` is a raw pointer and holds only while the view lives.
    object = new LoginObject([shown, page_url]() { return sameOrigin(shown->page()->url(), page_url); });
    connect(object, SIGNAL(authDone(QString)), view, SLOT(authDone(QString)));
    connect(object, SIGNAL(authDone(QString)), this, SIGNAL(authDone(QString)));
    connect(view, SIGNAL(closeView()), this, SLOT(closeApp()));

    // The channel is a child of the page and is destroyed with it.
    auto* channel = new QWebChannel(view->page());
    channel->registerObject(QStringLiteral("qtObject"), object);
    view->page()->setWebChannel(channel);
}

bool LoginAppLancher::createLoginApp()
{
    view = new LoginView(nullptr);
    if (!injectChannelScript()) {
        return false;
    }
    const QUrl address = loginPageUrl(getDefaultLanguage(), isTestEnv());
    publishAnswerObject(address);
    // Loaded only after the script and channel are set, so the first document already gets both.
    view->load(address);
    // Shrunk on a small screen as the main window is: its frame was taller than 768 pixels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    view->resize(screen != nullptr
                     ? fittedWindowSize(QSize(kViewWidth, kViewHeight), screen->availableGeometry().size())
                     : QSize(kViewWidth, kViewHeight));
    view->page()->profile()->clearHttpCache();
    view->show();
    return true;
}

void LoginAppLancher::closeApp()
{
    if (view) {
        // deleteLater, because closeApp runs from the view's own closeView signal inside its
        // closeEvent.
        view->deleteLater();
        view = nullptr;
    }
    if (object) {
        object->deleteLater();
        object = nullptr;
    }
}
