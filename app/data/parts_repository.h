#pragma once

#include "core/count_coeff.h"
#include "data/database.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// One part code with its display data and count format.
struct Part {
    std::optional<qint64> key; // INDEXALANI; none before it is stored
    QString partId;
    QString text;
    std::optional<qint64> colour; // none: the automatic colour
    std::optional<double> targetDuration;
    QString note;
    CountFormat countFormat;

    static Part fromRow(const RowValues& row);
};

enum class AttachmentType { pdf, image };

// How many attachments of a kind a part may have, and what a further one is refused with.
int attachmentLimit(AttachmentType type);
QString attachmentLimitText(AttachmentType type);

// An attachment as listed, without its content.
struct PartAttachment {
    qint64 id = 0;
    AttachmentType type = AttachmentType::image;
    qint64 size = 0;
};

// Parts, their units and attachments.
class PartsRepository {
public:
    explicit PartsRepository(AppDatabase& db) : m_db(db) {}

    QCoro::Task<QList<Part>> all();
    QCoro::Task<std::optional<Part>> byId(QString partId);
    QCoro::Task<QMap<QString, CountFormat>> countFormats();
    QCoro::Task<QList<CountFormat>> units();
    QCoro::Task<bool> isUsed(QString partId);
    // Whether a row other than `except` (the part being edited) holds the code. The column compares without case,
    // so a part's own row would count against a change of its letters' case.
    QCoro::Task<bool> exists(QString partId, std::optional<qint64> except = std::nullopt);
    // Inserts a new part or updates a stored one; a changed part code takes its attachments along. A change of a
    // used part's code is refused.
    QCoro::Task<void> save(Part part);
    // Deletes the part together with its attachments; refused when the part is used or its row now holds another
    // code than `part`'s.
    QCoro::Task<void> remove(Part part);
    // Fails when the part is gone.
    QCoro::Task<void> saveNote(Part& part, QString note);
    QCoro::Task<QList<PartAttachment>> attachments(QString partId);
    QCoro::Task<QByteArray> attachmentBytes(qint64 attachmentId);
    // Refused past the kind's limit and when no part holds the code.
    QCoro::Task<void> addAttachment(QString partId, AttachmentType type, QByteArray content);
    QCoro::Task<void> deleteAttachment(qint64 attachmentId);

    // Bytes of one read slice of an attachment (tests make it small to cross slice bounds).
    void setSliceBytes(qint64 bytes) { m_sliceBytes = bytes > 0 ? bytes : 1; }

private:
    AppDatabase& m_db;
    qint64 m_sliceBytes = 1024 * 1024;
};

} // namespace talvoro
