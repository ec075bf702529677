/*
 * Serves fs.writeFile: decodes the page's base64 text, refuses any path the shared PickedPaths
 * does not hold, and replaces the file through QSaveFile, so the reply resolves only after the new
 * contents are committed.
 */
#include "fs/fs_service.h"

#include <QSaveFile>

namespace kovani::fs {

FsService::FsService(const PickedPaths& picked) : picked_(picked) {}

void FsService::attach(bridge::CommandRegistry& registry) {
  registry.add(QStringLiteral("fs.writeFile"),
               {{QStringLiteral("path"), bridge::ArgType::String},
                {QStringLiteral("data"), bridge::ArgType::String}},
               [this](const QJsonObject& args, const bridge::ReplyHandle& reply) {
                 const QString path = args.value(QStringLiteral("path")).toString();
                 auto bytes = QByteArray::fromBase64Encoding(
                     args.value(QStringLiteral("data")).toString().toLatin1(),
                     QByteArray::AbortOnBase64DecodingErrors);
                 // The base64 check runs before the scope check, so malformed data sent with an
                 // unpicked path gets the argument text, not "out_of_scope".
                 if (!bytes) {
                   reply->reject(QStringLiteral(
                       "invalid args `data` for command `fs.writeFile`: expected base64 text"));
                   return;
                 }
                 if (!picked_.contains(path)) {
                   reply->reject(QStringLiteral("out_of_scope"));
                   return;
                 }
                 QSaveFile file(path);
                 // Empty data decodes to zero bytes, write returns 0, the sizes match, and the
                 // file becomes empty.
                 if (file.open(QIODevice::WriteOnly) &&
                     file.write(*bytes) == bytes.decoded.size() && file.commit()) {
                   reply->resolve();
                 } else {
                   reply->reject(QStringLiteral("io"));
                 }
               });
}

}  // namespace kovani::fs
