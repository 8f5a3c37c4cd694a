/*
 * Two event filters that consume mouse button events by returning true, and pass every other event
 * on to QObject's default filtering.
 */
#include "desktop/widgets/kit/event_filters.h"

#include <QEvent>

bool MouseReleaseFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // Returning true stops the release before the watched object sees it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool MouseButtonFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
