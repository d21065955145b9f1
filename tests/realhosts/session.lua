-- Drives one headless session for the Ardour tests; ardour7-lua takes no arguments, so the
-- test passes them in the environment:
--   CVN_SESSION  session folder; its last component is also the session's name
--   CVN_ACTION   "create": a new session with a stereo track "strip" carrying the plug-in
--                "render": open the session, set CVN_PARAMS, export, save and close
--   CVN_PARAMS   "index=value,..." for the plug-in's parameters (VST3: normalised; LV2: port values)
--   CVN_PRESET   id of the export preset; CVN_EXPORT the exported file's name
--   CVN_PLUGIN_TYPE  "VST3" or "LV2"; CVN_PLUGIN_ID the plug-in's class uid or URI
--   CVN_DEACTIVATE   "1": "render" switches the plug-in off (bypasses it) before exporting
-- It prints "param INDEX VALUE NAME" for every plug-in parameter and "latency N"; any Lua
-- error makes ardour7-lua exit with a non-zero status.

local folder = assert(os.getenv("CVN_SESSION"), "CVN_SESSION is not set")
local name = folder:match("([^/]+)/*$")
local action = os.getenv("CVN_ACTION")
local plugin_type = assert(ARDOUR.PluginType[os.getenv("CVN_PLUGIN_TYPE") or ""], "CVN_PLUGIN_TYPE must be VST3 or LV2")
local plugin_id = assert(os.getenv("CVN_PLUGIN_ID"), "CVN_PLUGIN_ID is not set")

local function report(proc)
  local insert = proc:to_insert()
  local plugin = insert:plugin(0)
  -- Scripting numbers the control ports; labels are looked up by the plug-in's own port number.
  for i = 0, plugin:parameter_count() - 1 do
    local port, refs = plugin:nth_parameter(i, false)
    if refs[2] then
      print(string.format("param %d %.17g %s", i, ARDOUR.LuaAPI.get_processor_param(proc, i, true), plugin:parameter_label(port)))
    end
  end
  print("latency " .. insert:signal_latency())
end

local function save()
  assert(Session:save_state("", false, false, false, false, false) == 0, "saving failed")
end

if action == "create" then
  assert(create_session(folder, name, 48000), "cannot create the session")
  local track = Session:new_audio_track(2, 2, nil, 1, "strip", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin_id, plugin_type, "")
  assert(not proc:isnil(), "the plug-in was not found")
  assert(track:add_processor_by_index(proc, 0, nil, true), "cannot add the plug-in")
  report(proc)
  save()
  close_session()
elseif action == "render" then
  assert(load_session(folder, name), "cannot open the session")
  local proc = Session:route_by_name("strip"):to_track():nth_plugin(0)
  assert(not proc:isnil(), "the plug-in did not come back with the session")
  for index, value in string.gmatch(os.getenv("CVN_PARAMS") or "", "(%d+)=([^,]+)") do
    assert(ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value)), "cannot set parameter " .. index)
  end
  -- Control ports reach a plug-in with its next cycle: let one run before the export starts.
  assert(ARDOUR.LuaAPI.wait_for_process_callback(2, 60000), "the engine stopped")
  if os.getenv("CVN_DEACTIVATE") == "1" then
    proc:to_insert():deactivate()
  end
  report(proc)
  local export = Session:simple_export()
  assert(export:set_preset(os.getenv("CVN_PRESET")), "no such export preset")
  export:set_folder(folder .. "/export")
  export:set_name(os.getenv("CVN_EXPORT"))
  assert(export:run_export(), "the export failed")
  save()
  close_session()
else
  error("CVN_ACTION must be create or render")
end
