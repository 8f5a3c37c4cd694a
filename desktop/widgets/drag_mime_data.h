#pragma once
// The payload of a drag out of the file table: no formats of its own, only the
// drop announcement that a destination would give.

#include <QMimeData>
#include <QString>
#include <QVariant>

class DragMimeData : public QMimeData {
    Q_OBJECT
public:
    DragMimeData() = default;

signals:
    void aboutToDrop(QString destination);

protected:
    QVariant retrieveData(const QString& mimeType, QVariant::Type type) const override;
};
