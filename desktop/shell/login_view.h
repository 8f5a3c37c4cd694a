#pragma once
// The cloud sign-in window: the service's own page in a web engine view, with
// an answer object published to it through a web channel. The launcher opens
// one window per sign-in and passes the page's joined answer on.

#include <QCloseEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

// Published to the page as "qtObject"; the page calls oauth() when signed in.
class LoginObject : public QObject {
    Q_OBJECT

public:
    // `caller_allowed` says whether the page now shown may answer.
    explicit LoginObject(std::function<bool()> caller_allowed);

public slots:
    void oauth(QStringList auth_info);

signals:
    void authDone(QString auth_string);

private:
    std::function<bool()> callerAllowed;
};

class LoginView : public QWebEngineView {
    Q_OBJECT

public:
    explicit LoginView(QWidget* parent = nullptr);
    ~LoginView() override;
    const QString& answer() const { return authText; }

signals:
    void closeView();

private slots:
    void authDone(QString auth_string);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString authText;
    // Off the record and this window's own: nothing of one sign-in reaches the next.
    QWebEngineProfile* profile;
};

class LoginAppLancher : public QObject {
    Q_OBJECT

public:
    explicit LoginAppLancher(QObject* parent = nullptr);
    ~LoginAppLancher() override;

    // Opens a new sign-in window; false when the web channel script is missing.
    bool createLoginApp();
    LoginView* currentView() const { return view; }

signals:
    void authDone(QString auth_string);
    void sigRaiseError(QString error_string);

public slots:
    void closeApp();

private:
    bool injectChannelScript();
    void publishAnswerObject(const QUrl& page_url);

    LoginView* view = nullptr;
    LoginObject* object = nullptr;
};
