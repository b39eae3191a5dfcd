/*
 * Checks a certificate file and a key file and turns what it finds into lines of text. The end
 * date comes from parsing the PEM with GnuTLS, the key's exposure from its mode bits alone, so the
 * key is never opened here. A file that cannot be opened, parsed or examined adds no line.
 */
#include "web/tlsfiles.h"

#include <QFile>
#include <QTimeZone>

#include <optional>

#include <gnutls/x509.h>
#include <sys/stat.h>

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

/// A certificate file is a few kilobytes; a chain a few more.
constexpr qint64 MaxCertificateBytes = 1024 * 1024;

/// The end of the first certificate of a PEM file; none when there is none to read.
std::optional<QDateTime> certificateEnd(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray pem = f.read(MaxCertificateBytes);
    gnutls_x509_crt_t certificate = nullptr;
    if (gnutls_x509_crt_init(&certificate) < 0)
        return std::nullopt;
    const gnutls_datum_t data{reinterpret_cast<unsigned char*>(pem.data()), unsigned(pem.size())};
    std::optional<QDateTime> end;
    if (gnutls_x509_crt_import(certificate, &data, GNUTLS_X509_FMT_PEM) >= 0) {
        const time_t t = gnutls_x509_crt_get_expiration_time(certificate);
        if (t != time_t(-1))
            end = QDateTime::fromSecsSinceEpoch(qint64(t), QTimeZone::utc());
    }
    // Each path after a successful init passes here, so the certificate is released also when the
    // import fails.
    gnutls_x509_crt_deinit(certificate);
    return end;
}

} // namespace

QStringList tlsFileWarnings(const QString& certificateFile, const QString& keyFile, const QDateTime& now)
{
    QStringList warnings;
    if (const std::optional<QDateTime> end = certificateEnd(certificateFile); end && *end < now)
        warnings << u"warning: the certificate %1 expired on %2; browsers will refuse it"_s.arg(
            certificateFile, end->toString(u"yyyy-MM-dd HH:mm:ss 'UTC'"_s));
    struct stat st = {};
    // The mode is shown as four octal digits: 0100644 masked with 07777 gives 644, padded to 0644.
    if (::stat(QFile::encodeName(keyFile).constData(), &st) == 0 && (st.st_mode & S_IROTH))
        warnings << u"warning: the key %1 can be read by anyone (mode %2); chmod o-r it"_s.arg(
            keyFile, QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
    return warnings;
}

} // namespace zks::web
