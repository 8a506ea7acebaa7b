# Hearing the game's speech in the mixer's dump (QV_AUDIO_DUMP): which of the data's spoken samples
# the game played, and in what order. The mixer starts a sample on its first frame and, at twice
# the sample's rate, lays each sample frame on every second frame of the dump, scaled by the
# channel's volume; so a played sample is found where the dump's frames correlate with it whole.
import array
import struct


def load_dump(path):
    """The dump's rate and its left channel (the speech is not panned)."""
    data = open(path, "rb").read()
    rate, = struct.unpack_from("<I", data, 24)
    frames = array.array("h")
    frames.frombytes(data[44:])
    return rate, frames[0::2]


def load_sample(path):
    """A game sample file's rate and frames (its data chunk, the note after it left out)."""
    data = open(path, "rb").read()
    rate, = struct.unpack_from("<I", data, 24)
    size, = struct.unpack_from("<I", data, 40)
    return rate, struct.unpack_from(f"<{size // 2}h", data, 44)


def load_samples(folder, names):
    """{name: frames} of the named samples of a folder, all of one rate, and that rate."""
    samples, rates = {}, set()
    for name in names:
        rate, frames = load_sample(f"{folder}/{name}")
        samples[name] = frames
        rates.add(rate)
    if len(rates) != 1:
        raise ValueError(f"{folder}: samples of several rates {sorted(rates)}")
    return samples, rates.pop()


def _likeness(dump, start, step, frames, count):
    """How alike (-1..1) the first count frames of a sample and the dump from start are."""
    if start < 0 or start + step * (count - 1) >= len(dump):
        return -1.0
    heard = dump[start:start + step * count:step]
    dot = sum(a * b for a, b in zip(heard, frames))
    power = sum(a * a for a in heard) * sum(b * b for b in frames[:count])
    return dot / power ** 0.5 if power else -1.0


def _starts(at, step, frames):
    """Where a sample whose first frame heard is at `at` may start."""
    quiet = next((i for i, frame in enumerate(frames) if abs(frame) > 1), 0)
    return range(at - step * (quiet + 1), at - step * (quiet - 1) + 1)


def heard_samples(dump, dump_rate, samples, sample_rate, start, end, shortlist=400):
    """The names of the samples played one after another between two times (seconds) of the
    dump, each matched where the dump's sound starts after the one before; '?' where none is
    alike, and the search goes on a tenth of a second later."""
    step = dump_rate // sample_rate
    at, stop, heard = int(start * dump_rate), int(end * dump_rate), []
    while True:
        while at < stop and dump[at] == 0:
            at += 1
        if at >= stop:
            return heard
        # A sample's first frames may be too quiet to show once scaled by the channel's volume: it
        # starts about as many frames before the first one heard as it has such frames. Its
        # first frames choose a few candidates, and the whole of each decides.
        guesses = sorted(((_likeness(dump, begin, step, frames, min(shortlist, len(frames))), name, begin)
                          for name, frames in samples.items()
                          for begin in _starts(at, step, frames)), reverse=True)[:3]
        score, name, begin = max((_likeness(dump, begin, step, samples[name], len(samples[name])), name, begin)
                                 for _, name, begin in guesses)
        if score < 0.95:
            heard.append("?")
            at += dump_rate // 10
            continue
        heard.append(name)
        at = begin + step * len(samples[name])


def quiet_effects(settings):
    """Sets the effects volume of a settings file to 0, so that a run's dump holds only speech."""
    image = bytearray(open(settings, "rb").read())
    image[13] &= 0x80  # the effects level, in the option bytes of the game record
    open(settings, "wb").write(image)
