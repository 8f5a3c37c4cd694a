#pragma once
// The GUI side of a copy as the program wires it, without widgets: a signal
// bus with the four signals the copy manager uses, and a stand-in for the
// progress sheet that runs its own event loop from the start of a copy until
// a percentage of 100, an error, or the user's cancel closes it.

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class TestBus : public QObject {
    Q_OBJECT

signals:
    void sigUpdateValue(int value);
    void sigProgressCancel();
    void sigStartCopy(QString name);
    void sigRaiseError(QString text, int code);
};

class SheetStandIn : public QObject {
    Q_OBJECT

public:
    explicit SheetStandIn(TestBus* bus);

    // Press Cancel as soon as the sheet opens.
    bool cancelAtOpen = false;
    // Press Cancel at the first percentage above this (and below 100); -1 never.
    int cancelAbove = -1;

    QStringList names;        // one per opened sheet
    std::vector<int> values;  // every percentage received
    QStringList errors;       // every error sheet shown
    std::vector<int> codes;   // the code that came with each
    int closes = 0;           // the sheet closed while open
    bool cancelled = false;

public slots:
    void slotStart(QString name);
    void slotValue(int value);
    void slotError(QString text, int code);

private:
    void pressCancel();
    void close();

    TestBus* bus_;
    QEventLoop loop_;
    bool open_ = false;
};
