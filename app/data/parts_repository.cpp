#include "data/parts_repository.h"

#include "core/errors.h"
#include "data/lookup_repository.h"
#include "data/transaction_helpers.h"

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kPartColumns =
    u"SELECT INDEXALANI, PARTID, PARTTEXT, COLOR, TARGETDURATION, NOTE, COUNTDECIMALS, UNIT FROM parts"_s;

QVariantMap partParams(const Part& part)
{
    return {{u"PARTID"_s, part.partId},
            {u"PARTTEXT"_s, part.text},
            {u"COLOR"_s, part.colour ? QVariant(*part.colour) : QVariant()},
            {u"TARGETDURATION"_s, part.targetDuration ? QVariant(*part.targetDuration) : QVariant()},
            {u"COUNTDECIMALS"_s, part.countFormat.decimals()},
            {u"UNIT"_s, part.countFormat.unit()}};
}

AttachmentType attachmentTypeOf(const std::optional<QString>& text)
{
    return text && *text == u"PDF"_s ? AttachmentType::pdf : AttachmentType::image;
}

// The server breaks long Base64 text into lines; anything but the alphabet is left out before decoding.
std::optional<QByteArray> decodeBase64Slice(const QString& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact.append(char(c.unicode()));
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

AppError attachmentUnreadable()
{
    return AppError(u"Ek dosyası okunamadı."_s);
}

const QString kUsedCount = u"SELECT COUNT(*) AS ADET FROM mylog WHERE PARTID=:PARTID"_s;
const QString kPartGone = u"İş kodu bulunamadı; silinmiş olabilir."_s;
const QString kPartGoneOrRenamed = u"İş kodu bulunamadı; silinmiş ya da kodu değiştirilmiş olabilir."_s;

bool countsAny(const Rows& rows)
{
    return !rows.isEmpty() && rows[0].intOf(u"ADET"_s) > 0;
}

// Whether production records carry the code, read inside a change that depends on the answer. One record answers
// it and is all that is locked: the collector goes on writing records of a used code, while for an unused one the
// shared lock holds the gap where the code's first record would go, so none slips in between this answer and the
// commit.
QCoro::Task<bool> usedWithin(DbTransaction& tx, QString partId)
{
    const QVariantMap p{{u"PARTID"_s, partId.trimmed()}};
    const Rows rows =
        co_await tx.query(u"SELECT 1 AS ADET FROM mylog WHERE PARTID=:PARTID LIMIT 1 LOCK IN SHARE MODE"_s, p);
    co_return countsAny(rows);
}

// The change of a stored part (`p` its values and key). The attachments are keyed by the code: a renamed part takes
// them along in the same unit.
QCoro::Task<void> saveStoredIn(Part part, QVariantMap p, DbTransaction& tx)
{
    const QVariantMap keyParams{{u"INDEXALANI"_s, *part.key}};
    // Deleted by another client since the dialog opened: the update would write nothing and pass for saved. The
    // dialog saves only a unit of the list, so one that has left it is refused even when the part had it.
    const LookupUser row{u"parts"_s, u"INDEXALANI"_s, *part.key, kPartGone, {}};
    co_await lockLookupUser(tx, LookupList::units(), row, part.countFormat.unit(), false);
    const Rows stored =
        co_await tx.query(u"SELECT PARTID FROM parts WHERE INDEXALANI = :INDEXALANI FOR UPDATE"_s, keyParams);
    if (stored.isEmpty())
        throw AppError(kPartGone);
    const QString storedCode = stored[0].str(u"PARTID"_s);
    // A used part keeps its code: the production records carry it and would no longer lead to the part. Blanks
    // around a stored code may go (the records are counted without them).
    if (storedCode.trimmed() != part.partId.trimmed()) {
        const bool used = co_await usedWithin(tx, storedCode);
        if (used)
            throw AppError(u"İş kodu daha önce kullanıldığı için değiştirilemez."_s);
    }
    co_await tx.execute(
        u"UPDATE parts SET PARTID = :PARTID, PARTTEXT = :PARTTEXT, COLOR = :COLOR, TARGETDURATION = "
        ":TARGETDURATION, COUNTDECIMALS = :COUNTDECIMALS, UNIT = :UNIT WHERE INDEXALANI = :INDEXALANI"_s,
        p);
    if (storedCode != part.partId) {
        const QVariantMap move{{u"OLDPARTID"_s, storedCode}, {u"PARTID"_s, part.partId}};
        co_await tx.execute(u"UPDATE partdetails SET PARTID = :PARTID WHERE PARTID = :OLDPARTID"_s, move);
    }
}

// The deletion of a stored part with its attachments: left behind, they would pass to a later part with the same code.
QCoro::Task<void> removeIn(Part part, DbTransaction& tx)
{
    const QVariantMap keyParams{{u"INDEXALANI"_s, *part.key}};
    const Rows stored =
        co_await tx.query(u"SELECT PARTID FROM parts WHERE INDEXALANI = :INDEXALANI FOR UPDATE"_s, keyParams);
    if (stored.isEmpty())
        co_return; // deleted meanwhile: what was asked for holds
    const QString storedCode = stored[0].str(u"PARTID"_s);
    // The row now holds another code (renamed by another client): that part, not the one asked about, would go.
    if (storedCode != part.partId)
        throw AppError(kPartGoneOrRenamed);
    // Checked when asked, but records may have come in while the question was open.
    const bool used = co_await usedWithin(tx, storedCode);
    if (used)
        throw AppError(storedCode + u" iş kodu daha önce kullanılmış, silinemez."_s);
    const QVariantMap code{{u"PARTID"_s, storedCode}};
    co_await tx.execute(u"DELETE FROM partdetails WHERE PARTID = :PARTID"_s, code);
    co_await tx.execute(u"DELETE FROM parts WHERE INDEXALANI = :INDEXALANI"_s, keyParams);
}

// An attachment goes in under a code a part holds, within the limits counted under the part's lock. Made again after
// a deadlock, it sends the file again: the failed try's row was rolled back with it.
QCoro::Task<void> addAttachmentIn(TxStatement lock, QVariantMap p, AttachmentType type, DbTransaction& tx)
{
    const Rows part = co_await tx.query(lock.sql, lock.params);
    if (part.isEmpty())
        throw RowGone(lock.noRowError);
    const QVariantMap code{{u"PARTID"_s, p.value(u"PARTID"_s)}};
    const Rows listed =
        co_await tx.query(u"SELECT FILETYPE FROM partdetails WHERE PARTID=:PARTID AND PARTFILE IS NOT NULL"_s, code);
    int held = 0;
    for (const RowValues& row : listed)
        held += attachmentTypeOf(row.value(u"FILETYPE"_s)) == type ? 1 : 0;
    if (held >= attachmentLimit(type))
        throw AppError(attachmentLimitText(type));
    co_await tx.execute(
        u"INSERT INTO partdetails (PARTID, PARTFILE, FILETYPE) VALUES (:PARTID, FROM_BASE64(:DATA), :FILETYPE)"_s, p);
}

} // namespace

int attachmentLimit(AttachmentType type)
{
    return type == AttachmentType::pdf ? 1 : 3;
}

QString attachmentLimitText(AttachmentType type)
{
    return type == AttachmentType::pdf ? u"En fazla 1 adet PDF dosya eklenebilir."_s
                                       : u"En fazla 3 adet resim eklenebilir."_s;
}

Part Part::fromRow(const RowValues& row)
{
    Part p;
    if (!row.isNull(u"INDEXALANI"_s))
        p.key = row.intOf(u"INDEXALANI"_s);
    p.partId = row.str(u"PARTID"_s);
    p.text = row.str(u"PARTTEXT"_s);
    if (!row.isNull(u"COLOR"_s))
        p.colour = row.intOf(u"COLOR"_s);
    if (!row.isNull(u"TARGETDURATION"_s))
        p.targetDuration = row.dbl(u"TARGETDURATION"_s);
    p.note = row.str(u"NOTE"_s);
    p.countFormat = CountFormat::ofRow(row);
    return p;
}

QCoro::Task<QList<Part>> PartsRepository::all()
{
    const Rows rows = co_await m_db.query(kPartColumns + u" ORDER BY PARTID"_s);
    QList<Part> out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out.append(Part::fromRow(row));
    co_return out;
}

QCoro::Task<std::optional<Part>> PartsRepository::byId(QString partId)
{
    const QVariantMap p{{u"PARTID"_s, partId}};
    const Rows rows = co_await m_db.query(kPartColumns + u" WHERE PARTID =:PARTID"_s, p);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return Part::fromRow(rows[0]);
}

QCoro::Task<QMap<QString, CountFormat>> PartsRepository::countFormats()
{
    const Rows rows = co_await m_db.query(u"SELECT PARTID, COUNTDECIMALS, UNIT FROM parts"_s);
    QMap<QString, CountFormat> out;
    for (const RowValues& row : rows)
        out.insert(row.str(u"PARTID"_s), CountFormat::ofRow(row));
    co_return out;
}

QCoro::Task<QList<CountFormat>> PartsRepository::units()
{
    const Rows rows = co_await m_db.query(u"SELECT UNIT, DECIMALS FROM units ORDER BY SIRA, UNIT"_s);
    QList<CountFormat> out;
    for (const RowValues& row : rows)
        out.append(CountFormat(int(row.intOf(u"DECIMALS"_s)), row.str(u"UNIT"_s)));
    co_return out;
}

QCoro::Task<bool> PartsRepository::isUsed(QString partId)
{
    const QVariantMap p{{u"PARTID"_s, partId.trimmed()}};
    const Rows rows = co_await m_db.query(kUsedCount, p);
    co_return countsAny(rows);
}

QCoro::Task<bool> PartsRepository::exists(QString partId, std::optional<qint64> except)
{
    const QVariantMap p{{u"PARTID"_s, partId}, {u"EXCEPT"_s, except ? QVariant(*except) : QVariant()}};
    const Rows rows = co_await m_db.query(
        u"SELECT COUNT(*) AS ADET FROM parts WHERE PARTID=:PARTID AND NOT (INDEXALANI <=> :EXCEPT)"_s, p);
    co_return !rows.isEmpty() && rows[0].intOf(u"ADET"_s) > 0;
}

QCoro::Task<void> PartsRepository::save(Part part)
{
    QVariantMap p = partParams(part);
    // The unit was chosen from a list read earlier: it is held from before the part is written, so that the part does
    // not take a unit another client deleted meanwhile.
    const LookupList& units = LookupList::units();
    if (!part.key) {
        const QList<TxStatement> change{
            holdLookupEntry(units, part.countFormat.unit()),
            {u"INSERT INTO parts (PARTID, PARTTEXT, COLOR, TARGETDURATION, COUNTDECIMALS, UNIT) "
             "VALUES (:PARTID, :PARTTEXT, :COLOR, :TARGETDURATION, :COUNTDECIMALS, :UNIT)"_s,
             p}};
        co_await executeInTransaction(m_db, change);
        co_return;
    }
    p.insert(u"INDEXALANI"_s, *part.key);
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(saveStoredIn, part, p);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> PartsRepository::remove(Part part)
{
    if (!part.key)
        co_return;
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(removeIn, part);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> PartsRepository::saveNote(Part& part, QString note)
{
    const QVariant key = part.key ? QVariant(*part.key) : QVariant();
    const QVariantMap p{{u"NOTE"_s, note.isEmpty() ? QVariant() : QVariant(note)}, {u"INDEXALANI"_s, key}};
    // Locked first: an update of a part another client deleted would write nothing and pass for saved.
    const QList<TxStatement> change{lockRow(u"parts", u"INDEXALANI", key, kPartGone),
                                    {u"UPDATE parts SET NOTE = :NOTE WHERE INDEXALANI = :INDEXALANI"_s, p}};
    co_await executeInTransaction(m_db, change);
    part.note = note;
}

QCoro::Task<QList<PartAttachment>> PartsRepository::attachments(QString partId)
{
    const QVariantMap p{{u"PARTID"_s, partId}};
    const Rows rows = co_await m_db.query(u"SELECT INDEXALANI, FILETYPE, LENGTH(PARTFILE) AS SIZE FROM partdetails "
                                          "WHERE PARTID=:PARTID AND PARTFILE IS NOT NULL"_s,
                                          p);
    QList<PartAttachment> out;
    for (const RowValues& row : rows) {
        PartAttachment a;
        a.id = row.intOf(u"INDEXALANI"_s);
        a.type = attachmentTypeOf(row.value(u"FILETYPE"_s));
        a.size = row.intOf(u"SIZE"_s);
        out.append(a);
    }
    co_return out;
}

QCoro::Task<QByteArray> PartsRepository::attachmentBytes(qint64 attachmentId)
{
    const QVariantMap idParams{{u"INDEXALANI"_s, attachmentId}};
    // Read in slices: the server gives NULL for a Base64 text above its packet limit. The content of an id
    // never changes, so other statements may run between the slices; a deletion meanwhile is an error.
    const Rows head = co_await m_db.query(
        u"SELECT PARTFILE IS NULL AS EMPTY, LENGTH(PARTFILE) AS SIZE FROM partdetails WHERE INDEXALANI=:INDEXALANI"_s,
        idParams);
    if (head.isEmpty())
        throw AppError(u"Ek dosyası bulunamadı; silinmiş olabilir."_s);
    QByteArray bytes;
    if (head[0].intOf(u"EMPTY"_s) == 0) {
        const qint64 size = head[0].intOf(u"SIZE"_s);
        bytes.reserve(size);
        for (qint64 pos = 0; pos < size; pos += m_sliceBytes) {
            const qint64 want = std::min(m_sliceBytes, size - pos);
            const QVariantMap p{{u"INDEXALANI"_s, attachmentId}, {u"POS"_s, pos + 1}, {u"LEN"_s, want}};
            const Rows slice =
                co_await m_db.query(u"SELECT TO_BASE64(SUBSTRING(PARTFILE, :POS, :LEN)) AS DATA FROM partdetails WHERE "
                                    "INDEXALANI=:INDEXALANI"_s,
                                    p);
            if (slice.isEmpty() || slice[0].isNull(u"DATA"_s))
                throw attachmentUnreadable();
            const std::optional<QByteArray> piece = decodeBase64Slice(slice[0].str(u"DATA"_s));
            if (!piece || piece->size() != want)
                throw attachmentUnreadable();
            bytes.append(*piece);
        }
    }
    co_return bytes;
}

QCoro::Task<void> PartsRepository::addAttachment(QString partId, AttachmentType type, QByteArray content)
{
    const QVariantMap p{{u"PARTID"_s, partId},
                        {u"DATA"_s, QString::fromLatin1(content.toBase64())},
                        {u"FILETYPE"_s, type == AttachmentType::pdf ? u"PDF"_s : u"IMAGE"_s}};
    // Only under a code a part holds: one deleted or renamed by another client meanwhile would leave the file to
    // no part, and to a later part given the same code. The part's row is locked until the file is in, and the
    // limits are counted under that lock: two clients adding at once cannot both pass them.
    const TxStatement lock = lockRow(u"parts", u"PARTID", partId, kPartGoneOrRenamed);
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(addAttachmentIn, lock, p, type);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> PartsRepository::deleteAttachment(qint64 attachmentId)
{
    // A lone write: one whose answer was lost with the connection is told as possibly made.
    return executeTogether(m_db, {{u"DELETE FROM partdetails WHERE INDEXALANI=:INDEXALANI"_s,
                                   {{u"INDEXALANI"_s, attachmentId}}}});
}

} // namespace talvoro
