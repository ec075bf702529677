#pragma once

#include <QString>

namespace kovani::bridge {

// The script injected into the page's main world at document creation: Qt's qwebchannel.js
// and the host bootstrap, wrapped in one function so the page gains only `window.kovaniHost`.
QString bridgeBootstrapSource();

}  // namespace kovani::bridge
