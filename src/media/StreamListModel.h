#pragma once

#include "StreamRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The rows of the stream selection list: each file with the badges read
// from its name (empty where nothing was recognised) and its size text.
class StreamListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the stream choice")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, ResolutionRole, LanguagesRole, QualityRole, TechTagsRole, MkvRole, SizeRole };

    using QAbstractListModel::QAbstractListModel;
    void setStreams(QList<StreamInfo> streams);
    const QList<StreamInfo> &streams() const { return m_streams; }
    int count() const { return int(m_streams.size()); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Row
    {
        QString resolution, languages, quality, techTags, size;
    };
    QList<StreamInfo> m_streams;
    QList<Row> m_rows;
};
