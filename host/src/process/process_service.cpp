/*
 * Registers process.restart with no arguments. The handler releases the single-instance hold,
 * starts this same executable detached, then resolves and asks the application to quit.
 */
#include "process/process_service.h"

#include <QCoreApplication>
#include <QProcess>

namespace kovani::process {

ProcessService::ProcessService(instance::SingleInstance& instance) : instance_(instance) {}

void ProcessService::attach(bridge::CommandRegistry& registry) {
  registry.add(QStringLiteral("process.restart"), {},
               [this](const QJsonObject&, const bridge::ReplyHandle& reply) {
                 // Released before the start attempt, so the new copy can take over the
                 // single-instance socket.
                 instance_.release();
                 if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) {
                   reply->reject(QStringLiteral("failed"));
                   return;
                 }
                 // Resolved before the quit request.
                 reply->resolve();
                 QCoreApplication::quit();
               });
}

}  // namespace kovani::process
