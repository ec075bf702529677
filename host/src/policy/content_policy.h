#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kovani::policy {

// Which build the policy is for.
struct PolicyBuild {
  QString serviceOrigin;     // e.g. "https://kovani.example"; allowed for connections
  bool development = false;  // a host that loads the interface from localhost:1420
};

// The Content-Security-Policy text of every page the host serves. Every directive in it can
// be carried by a <meta http-equiv> tag.
QString contentPolicy(const PolicyBuild& build);

// Inserts `<meta http-equiv="Content-Security-Policy" content="…">` right after the opening
// <head> tag, so the policy is in force before any other element is parsed. Answers nullopt
// for a document without a <head> tag: such a page would run without its policy.
std::optional<QByteArray> insertPolicyMeta(const QByteArray& html, const QString& policy);

}  // namespace kovani::policy
