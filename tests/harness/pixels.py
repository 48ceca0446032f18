"""What a screenshot or a printed sheet shows, as a person would tell it."""
import glob
import os
import subprocess
import tempfile

from PIL import Image, ImageChops

BLUE = (0, 0, 255)
BUTTON_FACE = (128, 128, 255)
WHITE = (255, 255, 255)

# Mutter 48 dithers its background anew at every repaint: a pixel of it may move
# by a step or two, which no window shows.
DITHER = 8


# What a frame's line differs from the colours on either side of it by, at least:
# more than a shadow beside it (Fusion's, 18 below white) or a dialog's face against
# its field (15 under Windows' light themes).
FRAME_CONTRAST = 40


def pixel(image, x, y):
    return image.getpixel((x, y))[:3]


def alike(a, b):
    return all(abs(x - y) <= DITHER for x, y in zip(a, b))


def stands_out(colour, *against):
    """Whether a colour differs from each of the others as a frame's line does."""
    return all(max(abs(x - y) for x, y in zip(colour[:3], other[:3])) > FRAME_CONTRAST for other in against)


def changed(before, now):
    """A mask of what differs between two screenshots by more than dithering."""
    return ImageChops.difference(before, now).convert("L").point(lambda v: 255 if v > DITHER else 0)


def differing(a, b):
    """How many pixels of two images differ at all."""
    return sum(1 for value in ImageChops.difference(a, b).convert("L").getdata() if value)


def darkest(image):
    return min(image.convert("L").getdata())


def blue_box(shot):
    """The box of a screenshot's pure blue: the window's client area, at any scale."""
    red, green, blue = shot.split()
    pure = ImageChops.multiply(ImageChops.multiply(red.point(lambda v: 255 if v == 0 else 0),
                                                   green.point(lambda v: 255 if v == 0 else 0)),
                               blue.point(lambda v: 255 if v == 255 else 0))
    return pure.getbbox()


def read_pdf(data, dpi):
    """A PDF as poppler's tools read it: its text in reading order (pdftotext)
    and each sheet as an image at `dpi` (pdftoppm)."""
    with tempfile.TemporaryDirectory(prefix="zorivek-pdf-") as folder:
        path = os.path.join(folder, "printed.pdf")
        with open(path, "wb") as out:
            out.write(data)
        text = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True, check=True,
                              text=True).stdout
        subprocess.run(["pdftoppm", "-r", str(dpi), "-png", path, os.path.join(folder, "sheet")], check=True)
        sheets = [Image.open(name).convert("RGB") for name in sorted(glob.glob(os.path.join(folder, "sheet-*.png")))]
    return text, sheets
