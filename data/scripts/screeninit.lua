-- The interface library of the window-layout runtime. The runtime runs it
-- once, right after binding its engine functions, under the chunk name
-- "gScreenInit". Layout files and the game's scripts program against what
-- it defines; any function here may be replaced by a script.

LUA_PATH = "?;../?;../../?"

-- Button kinds, text alignment bits, layers and placement codes.
kPush, kToggle, kRadio = 0, 1, 2
kHAlignLeft, kHAlignCenter, kHAlignRight = 0, 1, 2
kVAlignTop, kVAlignCenter, kVAlignBottom = 0, 4, 8
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

-- Message types.
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6

gReturnValue = nil

-- Setting names.
kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}

-- Longest chain of `parent` styles GetTag follows (a style appended twice
-- in a row is its own parent).
local kMaxStyleChain = 32

-- Colours: bytes 0..255, or components 0..1; alpha defaults to opaque.
function Color(r, g, b, a)
  return { r / 255, g / 255, b / 255, (a or 255) / 255 }
end

function FColor(r, g, b, a)
  return { r, g, b, a or 1 }
end

function Push(w)
  table.insert(gParent, 1, w)
end

function Pop()
  table.remove(gParent, 1)
end

-- Builds one window: creates it under the top of the creation stack, builds
-- its children while it is on top, and pops it again.
function DoWindow(t)
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  GenericCreate(t)
  MakeDialog(t)
  PopWindow()
end

function DoDialogCommand(key, value)
  value()
end

-- Runs the closures in the array part of `t` in order, then lets the window
-- on top finish its set-up from `t`.
function MakeDialog(t)
  local style = gCurrentDefaultStyle
  if t.name and t.name ~= "" then
    SetWindowName(t.name)
  end
  table.foreachi(t, DoDialogCommand)
  typename = t.typename
  SetDefaultStyle(style)
  if typename then
    PostCreate(t, typename)
  end
end

-- A hook called by every window constructor; scripts may replace it.
function Creating(name, t)
end

function SetBeginGroup()
  gBeginGroup = 1
end

function BeginGroup()
  return function() SetBeginGroup() end
end

-- A style tag: the table's own value, else the current default style's, else
-- along that style's `parent` chain.
function GetTag(t, key, inner, depth)
  if type(t) ~= "table" then
    return nil
  end
  local value = t[key]
  if value ~= nil then
    return value
  end
  depth = (depth or 0) + 1
  if depth > kMaxStyleChain then
    return nil
  end
  if not inner then
    return GetTag(gCurrentDefaultStyle, key, true, depth)
  end
  if t.parent then
    return GetTag(t.parent, key, true, depth)
  end
  return nil
end

function SetDefaultStyle(s)
  gCurrentDefaultStyle = s
end

function SetStyle(s)
  return function() SetDefaultStyle(s) end
end

function AppendStyle(s)
  return function()
    s.parent = gCurrentDefaultStyle
    SetDefaultStyle(s)
  end
end

function SetFocus(name)
  RealSetFocus(name)
end

function SetDefault(x)
  return function() end
end

-- Positions at equal steps across the most recently created window.
function DistributeX(n)
  divisor = n + 1
  d = {}
  for i = 1, n do
    d[i] = i / divisor * gDialogWidth
  end
  return d
end

function DistributeY(n)
  local steps = n + 1
  local result = {}
  for i = 1, n do
    result[i] = i / steps * gDialogHeight
  end
  return result
end

-- Waits until the modal window `id` has closed, also when its close was seen
-- by an earlier wait.
function WaitForCloseMessage(id)
  while true do
    local msg = WaitForMessage()
    if msg then
      gLastMessage = msg
      if msg.type == kModalClosed and msg.name then
        if msg.name == id then
          return
        end
        gClosedWindows[msg.name] = true
      end
    end
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
  end
end

function DoModal(file)
  local id = PushModal(file)
  ReadFile(file)
  DoFitToChildren()
  WaitForCloseMessage(id)
  local result = gReturnValue
  gReturnValue = nil
  return result
end

function DoMainWindow(file)
  PushModal(file)
  local depth = GetWindowDepth()
  ReadFile(file)
  DoFitToChildren()
  while true do
    local msg = WaitForMessage()
    if msg then
      gLastMessage = msg
      if GetWindowDepth() < depth then
        return
      end
    end
  end
end

function ModalReturn(v)
  gReturnValue = v
end

-- Shows a movie, or else an image, until it ends, the time is up, the
-- window closes or (unless disabled) any key is pressed.
function DisplaySplash(movie, image, duration)
  local id = PushModal("DisplaySplash")
  local translate = GetTag({}, "translate") or false
  local allowInput = GetTag({}, "allowInput") or false
  inMovie = StartMovie(movie, translate, allowInput)
  local endTime = GetTimer() + duration
  local disableAbort = GetTag({}, "disableAbort") or false
  if not inMovie then
    local overlay = GetTag({}, "splashoverlay") or Group({})
    if image == nil then
      PopModal(id)
      return
    end
    MakeDialog({ Bitmap({ name = "splashimage", image = image, overlay }) })
    UpdateWindow()
    UpdateWindow()
    Pause(50)
  end
  if inMovie or ImageLoaded("splashimage") then
    while true do
      local msg = WaitForMessage(1)
      if not inMovie and GetTimer() > endTime then
        break
      end
      if msg then
        if msg.type == kCloseWindow then
          break
        elseif msg.type == kModalClosed then
          if msg.name == id then
            break
          end
          if msg.name then
            gClosedWindows[msg.name] = true
          end
        elseif msg.type == kPressAnyKey and not disableAbort then
          break
        end
      end
      if inMovie and not IsMoviePlaying() then
        break
      end
    end
  end
  if inMovie then
    StopMovie()
  end
  PopModal(id)
end

-- Drops every pending message and command.
function FlushMessages()
  while HandleGetMessage(1) do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

-- The next message: the newest queued one unless `skipQueue`, else the next
-- delivery (nil after `timeout` ms or when only a command came). A command
-- delivered or queued runs here; its result is what the coroutine yields.
function WaitForMessage(timeout, skipQueue)
  if not skipQueue and table.getn(gMessageQueue) > 0 then
    return table.remove(gMessageQueue)
  end
  local msg, cmd
  if timeout then
    msg, cmd = HandleGetMessage(timeout)
  else
    msg, cmd = HandleGetMessage()
  end
  if cmd then
    gYieldResult = cmd()
  elseif table.getn(gCommandQueue) > 0 then
    local queued = table.remove(gCommandQueue)
    gYieldResult = queued()
  end
  return msg
end

function Yield()
  return coroutine.yield()
end

-- Runs a layout file of the asset folder. Names with a prefix (":") would
-- reach other folders and are refused.
function ReadFile(name)
  if type(name) ~= "string" or string.find(name, ":", 1, true) then
    error("ReadFile: not a file of the asset folder: " .. tostring(name))
  end
  return dofile("assets/" .. name)
end

function CloseWindow(v)
  PostMessage(CreateCloseMessage())
  if v ~= nil then
    ModalReturn(v)
  end
end

function CustomCreator(x)
end

function GetString(label, a1, a2, a3, a4, a5)
  return _GetString(label, a1 or "", a2 or "", a3 or "", a4 or "", a5 or "")
end

function SetBitmap(name, image, scale)
  _SetBitmap(name, image, scale or 1)
end

function PopModal(id)
  DoPopModal(id)
end

function SwapToModal(file)
  ClearModalChildren()
  ReadFile(file)
  DoFitToChildren()
end

function DisplayDialog(t)
  local file = t[1]
  if not file or file == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return
  end
  local id = PushModal(file)
  gDialogTable = t
  ReadFile(file)
  WaitForCloseMessage(id)
  local result = gReturnValue
  gReturnValue = nil
  return result
end

function SelectLayer(n)
  return function() DoSelectLayer(n) end
end

function Group(t)
  return function() MakeDialog(t) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

-- Waits `ms` milliseconds; messages that arrive meanwhile are kept for later
-- waits, except a press-any-key that ends the pause when `anyKeyEnds`.
function Pause(ms, anyKeyEnds)
  local stop = GetTimer() + ms
  while GetTimer() < stop do
    local msg = WaitForMessage(stop - GetTimer(), true)
    if msg then
      if anyKeyEnds and msg.type == kPressAnyKey then
        return
      end
      table.insert(gMessageQueue, msg)
    end
  end
end
