ardour {
	["type"]    = "dsp",
	name        = "Korvu MIDI Capture",
	category    = "Utility",
	license     = "GPLv3",
	author      = "Korvu",
	description = [[Keeps every MIDI event that passes, stamped with its session sample, for Korvu's host test to read back. Passes the MIDI on unchanged.]]
}

-- Shared memory layout (ints): [0] events kept, [1] events lost to a full
-- store, then four ints per event: session sample, status, data 1, data 2.
local capacity = 32768
local fields = 4

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_init (rate)
	self:shmem ():allocate (2 + capacity * fields)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	local count = shm:atomic_get_int (0)
	local lost = shm:atomic_get_int (1)
	local store = shm:to_int (2):array ()
	-- While the graph runs, the session's position is the first sample of this cycle.
	local cycle_start = Session:transport_sample ()
	for _, e in pairs (midiin) do
		local bytes = e["data"]
		if count < capacity then
			local base = count * fields
			store[base + 1] = cycle_start + e["time"] - 1 -- event times here count from 1
			store[base + 2] = bytes[1]
			store[base + 3] = bytes[2] or 0
			store[base + 4] = bytes[3] or 0
			count = count + 1
		else
			lost = lost + 1
		end
		midiout[#midiout + 1] = e
	end
	shm:atomic_set_int (1, lost)
	shm:atomic_set_int (0, count)
end
