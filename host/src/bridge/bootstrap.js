// Kovani host bootstrap. Injected into the main world at document creation, right after
// Qt's qwebchannel.js, inside one function scope so that the page gains one global from the
// host: window.kovaniHost. (Qt's own `qt.webChannelTransport` must stay in place: the web
// engine looks it up by name to deliver every message; it reaches nothing kovaniHost does not.)
  'use strict';
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport) return;

  var bridge = null;
  var waiting = [];
  var pendingCalls = new Map();
  var handlersByEvent = new Map();
  var nextCallId = 1;

  function whenReady(action) {
    if (bridge) action(); else waiting.push(action);
  }

  new QWebChannel(transport, function (channel) {
    bridge = channel.objects.kovaniBridge;
    bridge.replied.connect(function (callId, ok, value) {
      var call = pendingCalls.get(callId);
      if (!call) return;
      pendingCalls.delete(callId);
      var result = value === undefined ? null : value;
      if (ok) call.resolve(result); else call.reject(result);
    });
    bridge.hostEvent.connect(function (name, payload) {
      var handlers = handlersByEvent.get(name);
      if (!handlers) return;
      Array.from(handlers).forEach(function (handler) {
        try { handler(payload === undefined ? null : payload); } catch (e) { setTimeout(function () { throw e; }); }
      });
    });
    var actions = waiting;
    waiting = [];
    actions.forEach(function (action) { action(); });
  });

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      if (typeof command !== 'string') { reject('unknown_command'); return; }
      var callId = nextCallId++;
      pendingCalls.set(callId, { resolve: resolve, reject: reject });
      var payload = args === undefined ? null : args;
      whenReady(function () { bridge.invoke(callId, command, payload); });
    });
  }

  function listen(event, handler) {
    if (typeof event !== 'string' || typeof handler !== 'function') {
      throw new TypeError('listen(event, handler) needs an event name and a function');
    }
    var handlers = handlersByEvent.get(event);
    if (!handlers) { handlers = new Set(); handlersByEvent.set(event, handlers); }
    var entry = function (payload) { handler(payload); };
    handlers.add(entry);
    whenReady(function () { bridge.subscribe(event); });
    var stopped = false;
    return function unlisten() {
      if (stopped) return;
      stopped = true;
      handlers.delete(entry);
      whenReady(function () { bridge.unsubscribe(event); });
    };
  }

  Object.defineProperty(window, 'kovaniHost', {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  // External links: a primary-button click with neither Meta nor Alt, on a link that opens in
  // a new tab (target _blank) or is clicked with Ctrl or Shift, goes to the opener service,
  // which applies its own scope. Runs after the page's handlers (bubble phase on window).
  var externalProtocols = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var element = event.target instanceof Element ? event.target : null;
    var link = element && (element.hasAttribute('href') ? element : element.closest('a'));
    if (!link || !link.hasAttribute('href')) return;
    var opensElsewhere = link.getAttribute('target') === '_blank' || event.ctrlKey || event.shiftKey;
    if (!opensElsewhere) return;
    var url;
    try { url = new URL(link.href || link.getAttribute('href'), document.baseURI); } catch (e) { return; }
    if (externalProtocols.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    invoke('opener.open', { url: url.href }).catch(function () { /* refused by the opener's scope */ });
  }, false);
