ardour {
	["type"]    = "dsp",
	name        = "Korvu Trigger Keys",
	category    = "Utility",
	license     = "GPLv3",
	author      = "Korvu",
	description = [[Plays a fixed keyboard part while the transport rolls, for Korvu's host test to record as a MIDI region: trigger notes on channel 16 and one ordinary note on channel 15. Times are in beats at 120 BPM.]]
}

-- { beat, status, note, velocity }
local part = {
	{ 0.0, 0x9F, 38, 100 }, -- hold slot 3
	{ 1.0, 0x9E, 84, 99 },  -- an ordinary note, to pass through
	{ 2.0, 0x8E, 84, 0 },
	{ 4.0, 0x9F, 41, 100 }, -- slot 6 over it: the latest key wins
	{ 6.0, 0x8F, 41, 0 },   -- back to slot 3, still held
	{ 8.0, 0x8F, 38, 0 },   -- the last key up: back to the phrase
}

local samples_per_beat = 0

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_init (rate)
	samples_per_beat = rate * 60 / 120
end

function dsp_run (ins, outs, n_samples)
	if not Session:transport_rolling () then return end
	local cycle_start = Session:transport_sample ()
	for _, e in ipairs (part) do
		local at = math.floor (e[1] * samples_per_beat + 0.5)
		if at >= cycle_start and at < cycle_start + n_samples then
			midiout[#midiout + 1] = { time = at - cycle_start + 1, data = { e[2], e[3], e[4] } }
		end
	end
end
