// The input method: opened once per connection in the program's locale, an input context per
// top-level window, and every event offered to it before the layer reads the event. An input
// method server that goes away leaves the keys to the keyboard mapping alone.
#include "input_method.h"

#include <algorithm>
#include <mutex>

#include "xlib.h"

namespace tolvane::x11 {
namespace {

InputMethodState& StateOf(const Connection& connection) { return *connection.state().inputMethod; }

// The server of the input method ended: its contexts are gone with it.
void OnMethodDestroyed(XIM, XPointer client, XPointer) {
  auto* state = reinterpret_cast<InputMethodState*>(client);
  state->method = nullptr;
  state->contexts.clear();
  state->focused = 0;
}

// The styles the layer can serve: the method draws its own pre-edit and status, or needs none.
XIMStyle ChooseStyle(XIM method) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) || !styles) return 0;
  XIMStyle chosen = 0;
  for (XIMStyle wanted : {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone})
    for (unsigned short i = 0; i < styles->count_styles && !chosen; ++i)
      if (styles->supported_styles[i] == wanted) chosen = wanted;
  XFree(styles);
  return chosen;
}

void Open(const Connection& connection, InputMethodState& state) {
  state.opened = true;
  static std::once_flag modifiers;
  // The locale's modifiers name the desktop's input method (XMODIFIERS=@im=...).
  std::call_once(modifiers, [] { XSetLocaleModifiers(""); });
  XIM method = XOpenIM(DisplayOf(connection), nullptr, nullptr, nullptr);
  if (!method) return;
  state.style = ChooseStyle(method);
  if (!state.style) {
    XCloseIM(method);
    return;
  }
  XIMCallback destroyed{reinterpret_cast<XPointer>(&state), OnMethodDestroyed};
  XSetIMValues(method, XNDestroyCallback, &destroyed, nullptr);
  state.method = method;
}

XIC ContextOf(InputMethodState& state, Window window) {
  auto it = state.contexts.find(window);
  if (it != state.contexts.end()) return it->second;
  XIC context = XCreateIC(state.method, XNInputStyle, state.style, XNClientWindow, window, XNFocusWindow, window,
                          nullptr);
  if (context) state.contexts.emplace(window, context);
  return context;
}

}  // namespace

void FocusInputContext(const Connection& connection, WindowId topLevel) {
  InputMethodState& state = StateOf(connection);
  if (state.focused == topLevel) return;
  if (state.method && state.focused) {
    auto previous = state.contexts.find(state.focused);
    if (previous != state.contexts.end()) XUnsetICFocus(previous->second);
  }
  state.focused = topLevel;
  if (state.method && topLevel)
    if (XIC context = ContextOf(state, topLevel)) XSetICFocus(context);
}

void ForgetInputContext(const Connection& connection, WindowId topLevel) {
  InputMethodState& state = StateOf(connection);
  auto it = state.contexts.find(topLevel);
  if (it == state.contexts.end()) return;
  XDestroyIC(it->second);
  state.contexts.erase(it);
  if (state.focused == topLevel) state.focused = 0;
}

bool FilterThroughInputMethod(const Connection& connection, XEvent& event) {
  InputMethodState& state = StateOf(connection);
  const bool key = event.type == KeyPress || event.type == KeyRelease;
  // The method opens with the first key typed: a window that is never typed into costs nothing
  // and leaves the connection as it was.
  if (event.type == KeyPress && !state.opened && state.focused) {
    Open(connection, state);
    if (state.method)
      if (XIC context = ContextOf(state, state.focused)) XSetICFocus(context);
  }
  if (!state.method) return false;
  // Key events go to the window under the pointer inside the focused one: the method's filter
  // is on the focused top-level window.
  return XFilterEvent(&event, key && state.focused ? state.focused : None);
}

std::optional<std::string> TypedText(const Connection& connection, XKeyEvent& key) {
  InputMethodState& state = StateOf(connection);
  if (!state.method || !state.focused || key.type != KeyPress) return std::nullopt;
  auto it = state.contexts.find(state.focused);
  if (it == state.contexts.end()) return std::nullopt;
  std::string text(64, '\0');
  KeySym keysym = NoSymbol;
  Status status = 0;
  int length = Xutf8LookupString(it->second, &key, text.data(), static_cast<int>(text.size()), &keysym, &status);
  if (status == XBufferOverflow) {
    text.resize(static_cast<size_t>(length));
    length = Xutf8LookupString(it->second, &key, text.data(), static_cast<int>(text.size()), &keysym, &status);
  }
  if (status != XLookupChars && status != XLookupBoth) length = 0;
  text.resize(static_cast<size_t>(std::max(length, 0)));
  return text;
}

void CloseInputMethod(Connection::State& connectionState) {
  InputMethodState& state = *connectionState.inputMethod;
  for (auto& [window, context] : state.contexts) XDestroyIC(context);
  state.contexts.clear();
  if (state.method) XCloseIM(state.method);
  state.method = nullptr;
}

}  // namespace tolvane::x11
