-- Run by ardour7-lua for Korvu's host test; told what to do by environment variables:
--   KORVU_MODE        create: a new session with one Korvu track per format, each
--                     feeding a capture track; load: open the saved session
--   KORVU_SESSION_DIR, KORVU_SESSION_NAME
--   KORVU_FORMATS     e.g. "VST3 LV2"
--   KORVU_TEMPO       session tempo (create only)
--   KORVU_RATE, KORVU_BLOCK   engine sample rate and block size
--   KORVU_ROLL_SAMPLES        roll from 0 until at least this sample (0: no roll)
--   KORVU_SAVE        1: save the session before closing
--   KORVU_OUT         file for the captured events
--   KORVU_AUTOMATE_SAMPLE   optional: automate Korvu's "Octave" to +2 and its
--                     "Bass Channel" to 5 from this sample on (create only)
--   KORVU_RECORD_KEYS_SAMPLES  optional: first record a keyboard part (the "Korvu
--                     Trigger Keys" script on a "Keys" track) as a MIDI region on
--                     each Korvu track for this many samples; the roll then plays
--                     the regions (create only)
-- Every failure raises a Lua error; the out file ends with "done" only on success.

local function env (name)
	local value = os.getenv (name)
	assert (value ~= nil and value ~= "", "missing " .. name)
	return value
end

local mode = env ("KORVU_MODE")
local session_dir = env ("KORVU_SESSION_DIR")
local session_name = env ("KORVU_SESSION_NAME")
local rate = tonumber (env ("KORVU_RATE"))
local block = tonumber (env ("KORVU_BLOCK"))
local roll_samples = tonumber (env ("KORVU_ROLL_SAMPLES"))
local save = env ("KORVU_SAVE") == "1"
local out = assert (io.open (env ("KORVU_OUT"), "w"))
local formats = {}
for f in env ("KORVU_FORMATS"):gmatch ("%S+") do formats[#formats + 1] = f end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no Dummy backend")
backend:set_sample_rate (rate)
backend:set_buffer_size (block)

local function midi (n) return ARDOUR.ChanCount (ARDOUR.DataType ("midi"), n) end

if mode == "create" then
	assert (create_session (session_dir, session_name, rate), "cannot create the session")

	local tempo = tonumber (env ("KORVU_TEMPO"))
	local map = Temporal.TempoMap.fetch_writable ()
	map:set_tempo (Temporal.Tempo (tempo, tempo, 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (map)

	for _, format in ipairs (formats) do
		local info = ARDOUR.LuaAPI.new_plugin_info ("Korvu", ARDOUR.PluginType[format])
		assert (not info:isnil (), "Ardour does not list Korvu as " .. format)
		local korvu = Session:new_midi_track (midi (1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), false, info, nil, nil, 1,
		                                      "Korvu " .. format, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
		local capture = Session:new_midi_track (midi (1), midi (1), false, ARDOUR.PluginInfo (), nil, nil, 1,
		                                        "Capture " .. format, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
		assert (korvu:output ():n_ports ():n_midi () == 1, "Korvu's track has no MIDI output")
		korvu:input ():disconnect_all (nil)
		capture:input ():disconnect_all (nil)
		assert (korvu:output ():midi (0):connect (capture:input ():midi (0):name ()) == 0, "cannot connect Korvu's MIDI output")

		local recorder = ARDOUR.LuaAPI.new_luaproc (Session, "Korvu MIDI Capture")
		assert (not recorder:isnil (), "the capture script is not installed")
		assert (capture:add_processor_by_index (recorder, 0, nil, true) == 0, "cannot add the capture processor")
		-- The capture track hears its input whether or not it records.
		capture:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	end
elseif mode == "load" then
	assert (load_session (session_dir, session_name), "cannot load the session")
else
	error ("unknown KORVU_MODE " .. mode)
end

assert (Session:nominal_sample_rate () == rate, "session rate " .. Session:nominal_sample_rate ())
assert (Session:get_block_size () == block, "block size " .. Session:get_block_size ())

local recorders = {}
for _, format in ipairs (formats) do
	local korvu = Session:route_by_name ("Korvu " .. format)
	local capture = Session:route_by_name ("Capture " .. format)
	assert (not korvu:isnil () and not capture:isnil (), "missing tracks for " .. format)
	local plugin = korvu:nth_plugin (0)
	assert (not plugin:isnil () and plugin:name () == "Korvu", "no Korvu on its track")
	local insert = plugin:to_plugininsert ()
	assert (insert:type () == ARDOUR.PluginType[format], "Korvu's track holds another format")
	recorders[format] = capture:nth_plugin (0):to_plugininsert ():plugin (0):to_luaproc ():shmem ()

	-- Ardour lists the VST3's parameters as controls; the LV2's are patch
	-- properties there, outside this control list.
	local automate_at = tonumber (os.getenv ("KORVU_AUTOMATE_SAMPLE") or "")
	if automate_at ~= nil and format == "VST3" then
		-- A step in each lane: the parameter's current value up to the sample, the new one from it.
		local targets = { ["Octave"] = 1.0, ["Bass Channel"] = 4 / 15 }
		local found = 0
		local proc = insert:plugin (0)
		for i = 0, proc:parameter_count () - 1 do
			local label = proc:parameter_label (i)
			local fraction = targets[label]
			if fraction ~= nil and proc:parameter_is_input (i) and proc:parameter_is_control (i) then
				local ac = insert:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
				assert (not ac:isnil (), "no automation control for " .. label)
				local now = ac:get_value ()
				local new = ac:lower () + fraction * (ac:upper () - ac:lower ())
				local list = ac:alist ()
				list:add (Temporal.timepos_t (0), now, false, true)
				-- (A point a sample before the step is merged into it; one a block before holds.)
				list:add (Temporal.timepos_t (automate_at - block), now, false, true)
				list:add (Temporal.timepos_t (automate_at), new, false, true)
				ac:set_automation_state (ARDOUR.AutoState.Play)
				out:write (string.format ("automated %s %s %.6f %.6f\n", format, label:gsub (" ", "_"), now, new))
				found = found + 1
			end
		end
		assert (found == 2, "found " .. found .. " of Korvu's two automated parameters on " .. format)
	end
	out:write (string.format ("tempo %s %.6f\n", format, Temporal.TempoMap.read ():quarters_per_minute_at (Temporal.timepos_t (0))))
end

local function roll_until (samples)
	Session:goto_start (false)
	ARDOUR.LuaAPI.usleep (200000)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	local started = os.time ()
	while Session:transport_sample () < samples do
		assert (os.time () - started < 120, "the transport did not reach the end of the roll")
		ARDOUR.LuaAPI.usleep (20000)
	end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	while Session:transport_rolling () do ARDOUR.LuaAPI.usleep (20000) end
	ARDOUR.LuaAPI.usleep (200000)
end

-- A keyboard part recorded the way a user records one: the Keys track feeds
-- each armed Korvu track, which keeps what it hears as a MIDI region.
local record_keys = tonumber (os.getenv ("KORVU_RECORD_KEYS_SAMPLES") or "")
if record_keys ~= nil and mode == "create" then
	local keys = Session:new_midi_track (midi (1), midi (1), false, ARDOUR.PluginInfo (), nil, nil, 1,
	                                     "Keys", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	keys:input ():disconnect_all (nil)
	local player = ARDOUR.LuaAPI.new_luaproc (Session, "Korvu Trigger Keys")
	assert (not player:isnil (), "the keyboard script is not installed")
	assert (keys:add_processor_by_index (player, 0, nil, true) == 0, "cannot add the keyboard processor")
	local armed = {}
	for _, format in ipairs (formats) do
		local korvu = Session:route_by_name ("Korvu " .. format)
		assert (keys:output ():midi (0):connect (korvu:input ():midi (0):name ()) == 0, "cannot connect the keys to Korvu")
		local track = korvu:to_track ()
		track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
		armed[format] = track
	end
	Session:maybe_enable_record (false)
	roll_until (record_keys)
	Session:disable_record (false, false)
	for _, format in ipairs (formats) do
		local track = armed[format]
		track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
		track:input ():disconnect_all (nil)
		local regions = track:playlist ():region_list ()
		assert (regions:size () == 1, format .. ": recording left " .. regions:size () .. " regions, not one")
		local region = nil
		for r in regions:iter () do region = r:to_midiregion () end
		assert (not region:isnil (), format .. ": the recording is not a MIDI region")
		out:write (string.format ("region %s %d notes\n", format, ARDOUR.LuaAPI.note_list (region:model ()):size ()))
		-- The capture so far heard the live take; the check is on the region's playback.
		recorders[format]:atomic_set_int (0, 0)
		recorders[format]:atomic_set_int (1, 0)
	end
	keys:set_active (false, nil)
end

if roll_samples > 0 then
	roll_until (roll_samples)

	for _, format in ipairs (formats) do
		local shm = recorders[format]
		local count = shm:atomic_get_int (0)
		local store = shm:to_int (2):array ()
		out:write (string.format ("lost %s %d\n", format, shm:atomic_get_int (1)))
		for i = 0, count - 1 do
			local b = i * 4
			out:write (string.format ("event %s %d %d %d %d\n", format, store[b + 1], store[b + 2], store[b + 3], store[b + 4]))
		end
	end
end

if save then
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
end
close_session ()
out:write ("done\n")
out:close ()
