#!/usr/bin/env python3
"""Writes the sample model package's PPDs and the filter's table file.

The three PPDs differ only in their model names and speeds, and the table file
must name the same options and choices as the PPDs, so all of them come from
the tables below.  Run it after changing a table:

    model/tools/gen_model.py            # rewrites model/V380/...
    model/tools/gen_model.py --out DIR  # writes into DIR instead (for checks)
"""

import argparse
import os
import plistlib
import sys

MANUFACTURER = "TESSARO"

# (model name, PC file name, pages per minute)
MODELS = [
    ("TESSARO veltra V380", "TSV380.PPD", 38),
    ("TESSARO veltra V320", "TSV320.PPD", 32),
    ("TESSARO veltra V320s", "TSV320S.PPD", 32),
]

FILTER_LINE = "application/vnd.cups-postscript 0 psToTSZelPS"

# name, text, width, height (points); imageable area keeps 12 pt margins.
PAGE_SIZES = [
    ("A4", "A4", 595, 842),
    ("A3", "A3", 842, 1191),
    ("A5", "A5", 420, 595),
    ("B4", "B4 (JIS)", 729, 1032),
    ("B5", "B5 (JIS)", 516, 729),
    ("Letter", "Letter", 612, 792),
    ("Legal", "Legal", 612, 1008),
    ("Tabloid", "11x17", 792, 1224),
]
DEFAULT_PAGE_SIZE = "A4"
MARGIN = 12
CUSTOM_WIDTH = (252, 864)
CUSTOM_HEIGHT = (396, 1296)

# False first: a check box's value 0 stands for the first choice.
BOOL = [("False", "Off"), ("True", "On")]

TRAYS = [
    ("Tray1", "Tray 1", 3),
    ("Tray2", "Tray 2", 0),
    ("Tray3", "Tray 3", 1),
    ("Tray4", "Tray 4", 2),
    ("Tray5", "Bypass Tray", 38),
]


def tray_code(position):
    return "<</ManualFeed false /MediaPosition %d>>setpagedevice" % position


TRAY_CHOICES = [(k, t, tray_code(p)) for k, t, p in TRAYS] + [
    ("Manual", "Manual Feed", "<</ManualFeed true /MediaPosition 3>>setpagedevice"),
]

# The cover and interleave trays carry no code of their own: CUPS would write
# every one of them into the job's setup after the body tray's code, and the
# last would feed the body. The filter asks for these trays itself, around
# the sheets they feed.
INSERT_TRAY_CHOICES = [(k, t, "") for k, t, _ in TRAY_CHOICES]


def opt(keyword, text, choices, default, ui="PickOne", order=30, section="AnySetup"):
    """One PPD option; choices are (keyword, text[, code]) tuples."""
    full = []
    for c in choices:
        full.append((c[0], c[1], c[2] if len(c) > 2 else ""))
    if default not in [c[0] for c in full]:
        raise SystemExit("default %s of %s is not a choice" % (default, keyword))
    return {"keyword": keyword, "text": text, "choices": full, "default": default,
            "ui": ui, "order": order, "section": section}


def boolean(keyword, text, default="False", order=30, codes=None):
    choices = []
    for k, t in BOOL:
        choices.append((k, t, codes[k] if codes else ""))
    return opt(keyword, text, choices, default, ui="Boolean", order=order)


COLOURS = [("Black", "Black"), ("Red", "Red"), ("Blue", "Blue"), ("Green", "Green")]
POSITIONS = [("TopLeft", "Top Left"), ("TopCenter", "Top Center"), ("TopRight", "Top Right"),
             ("BottomLeft", "Bottom Left"), ("BottomCenter", "Bottom Center"),
             ("BottomRight", "Bottom Right")]
PAGES = [("AllPages", "All Pages"), ("FirstPage", "First Page Only")]

# The Imaging panel's options. Their code only names the choice for the
# printer's interpreter; the quality-adjustment settings travel the same way.
def quality(keyword, text, choices, default):
    return opt(keyword, text, [(k, t, "userdict /TS%s (%s) put" % (keyword, k)) for k, t in choices],
               default, order=32)


def quality_bool(keyword, text):
    return boolean(keyword, text, order=32, codes={
        "True": "userdict /TS%s true put" % keyword, "False": "userdict /TS%s false put" % keyword})


COLOR_MATCHING = [("Auto", "Auto"), ("Vivid", "Vivid"), ("Photographic", "Photographic"), ("Off", "Off")]
PURE_BLACK = [("Auto", "Auto"), ("On", "On"), ("Off", "Off")]
SCREEN = [("Auto", "Auto"), ("Detail", "Detail"), ("Smooth", "Smooth")]
SMOOTHING = [("Off", "Off"), ("Smooth1", "Smoothing 1"), ("Smooth2", "Smoothing 2")]
SOURCE_PROFILES = [("Auto", "Auto"), ("sRGB", "sRGB"), ("AdobeRGB", "Adobe RGB")]
DESTINATION_PROFILES = [("Auto", "Auto"), ("Vivid", "Vivid"), ("Photographic", "Photographic")]
SIMULATION_PROFILES = [("Off", "Off"), ("JapanColor", "Japan Color"), ("SWOP", "SWOP")]

IMAGING_OPTIONS = [
    quality("SelectColor", "Color Mode", [("Auto", "Auto Color"), ("Color", "Full Color"),
                                          ("Grayscale", "Grayscale")], "Auto"),
    quality("OriginalImageType", "Original Type", [
        ("Document", "Document"), ("Photo", "Photo"), ("DTP", "DTP"), ("CAD", "CAD"),
        ("Presen", "Presentation"), ("Web", "Web Page"), ("Custom", "Custom")], "Document"),
    quality("ColorModel", "Color Model", [("RGB", "RGB"), ("CMYK", "CMYK")], "RGB"),
    quality("Smoothing", "Smoothing", SMOOTHING, "Off"),
    quality("PrintDensity", "Print Density", [("Light", "Light"), ("Normal", "Normal"),
                                              ("Dark", "Dark")], "Normal"),
    quality_bool("TonerSave", "Toner Save"),
    quality_bool("DraftPrint", "Draft Print"),
    quality_bool("GlossyMode", "Glossy Mode"),
    quality_bool("Point4Character", "4-Point Characters"),
    quality_bool("DiminBarcode", "Dim Barcodes"),
    quality_bool("AutoTrapping", "Auto Trapping"),
    quality("BlackOverPrint", "Black Overprint", [("Off", "Off"), ("Text", "Text"),
                                                  ("TextGraphic", "Text and Graphics")], "Off"),
    opt("Resolution", "Resolution", [("600dpi", "600 dpi", "<</HWResolution [600 600]>>setpagedevice"),
                                     ("1200dpi", "1200 dpi", "<</HWResolution [1200 1200]>>setpagedevice")],
        "600dpi", order=32),
    quality("TextColorMatching", "Text Color Matching", COLOR_MATCHING, "Auto"),
    quality("TextPureBlack", "Text Pure Black", PURE_BLACK, "Auto"),
    quality("TextScreen", "Text Screen", SCREEN, "Auto"),
    quality("PhotoColorMatching", "Photo Color Matching", COLOR_MATCHING, "Auto"),
    quality("PhotoPureBlack", "Photo Pure Black", PURE_BLACK, "Auto"),
    quality("PhotoScreen", "Photo Screen", SCREEN, "Auto"),
    quality("PhotoSmoothing", "Photo Smoothing", SMOOTHING, "Off"),
    quality("GraphicColorSetting", "Graphics Color Setting", [("Auto", "Auto"), ("Vivid", "Vivid"),
                                                              ("Photographic", "Photographic")], "Auto"),
    quality("GraphicSmoothing", "Graphics Smoothing", SMOOTHING, "Off"),
    quality("GraphicColorMatching", "Graphics Color Matching", COLOR_MATCHING, "Auto"),
    quality("GraphicPureBlack", "Graphics Pure Black", PURE_BLACK, "Auto"),
    quality("GraphicScreen", "Graphics Screen", SCREEN, "Auto"),
    quality("TextSourceProfile", "Text Source Profile", SOURCE_PROFILES, "Auto"),
    quality("TextDestinationProfile", "Text Destination Profile", DESTINATION_PROFILES, "Auto"),
    quality("PhotoSourceProfile", "Photo Source Profile", SOURCE_PROFILES, "Auto"),
    quality("PhotoDestinationProfile", "Photo Destination Profile", DESTINATION_PROFILES, "Auto"),
    quality("GraphicSourceProfile", "Graphics Source Profile", SOURCE_PROFILES, "Auto"),
    quality("GraphicDestinationProfile", "Graphics Destination Profile", DESTINATION_PROFILES, "Auto"),
    quality("SimulationProfile", "Simulation Profile", SIMULATION_PROFILES, "Off"),
    quality("SimGrayTreatment", "Simulation Gray Treatment", [("Composite", "Composite Black"),
                                                              ("Black", "Pure Black")], "Composite"),
    quality_bool("SimMatchPaperColor", "Simulation Paper Color"),
]


def marker(name, choice):
    """PostScript that only notes a finisher setting for the printer's interpreter."""
    return "userdict /TS%s (%s) put" % (name, choice)


def finisher_opt(keyword, text, choices, default, order=29):
    return opt(keyword, text, [(k, t, marker(keyword, k)) for k, t in choices], default, order=order)


def finisher_switch(keyword, text, order=29):
    return boolean(keyword, text, order=order,
                   codes={"True": marker(keyword, "on"), "False": marker(keyword, "off")})


# The finisher's options, bound by the Finishing panes. The readers of the
# sheet preview know these choice keywords.
FINISHER_OPTIONS = [
    finisher_switch("StapleSet", "Staple"),
    finisher_opt("StapleOption", "Staple Position", [
        ("1StapleLeft", "1 Staple (Left)"), ("1StapleRight", "1 Staple (Right)"),
        ("2Staples", "2 Staples"), ("CenterStaple", "Center Staple")], "1StapleLeft"),
    finisher_switch("PunchSet", "Punch"),
    finisher_opt("PunchOption", "Punch Holes", [
        ("2holes", "2 Holes"), ("3holes", "3 Holes"), ("4holes", "4 Holes")], "2holes"),
    finisher_opt("Fold", "Fold", [
        ("None", "Off"), ("HalfFold", "Half Fold"), ("TriFold", "Tri-Fold"), ("ZFold1", "Z-Fold"),
        ("Stitch", "Saddle Stitch")], "None"),
    finisher_opt("FDPage", "Fold Pages", [("EachSheet", "Each Sheet"), ("AllSheets", "All Sheets")],
                 "EachSheet"),
    finisher_switch("CenterErase", "Center Erase"),
    finisher_switch("AdhesiveBinding", "Adhesive Binding"),
    finisher_switch("Trim", "Trim"),
    # The image-shift dialog's choices; its distances are driver keys.
    finisher_opt("ShiftSettings", "Image Shift By", [("Printer", "Printer"), ("Driver", "Driver")], "Printer"),
    finisher_opt("FrontUDShift", "Front Up or Down", [("Up", "Up"), ("Down", "Down")], "Down"),
    finisher_opt("FrontLRShift", "Front Left or Right", [("Left", "Left"), ("Right", "Right")], "Right"),
    finisher_opt("BackUDShift", "Back Up or Down", [("Up", "Up"), ("Down", "Down")], "Down"),
    finisher_opt("BackLRShift", "Back Left or Right", [("Left", "Left"), ("Right", "Right")], "Right"),
    finisher_switch("BackAutoSetup", "Back Follows Front"),
    finisher_opt("PrintPosition", "Print Position", [
        ("Off", "Off"), ("Top", "Top"), ("Center", "Center"), ("Bottom", "Bottom")], "Off"),
]

# The installed options the device window reads from the printer.
INSTALLABLE = [
    opt("Finisher", "Finisher", [("None", "Not Installed"), ("FS1", "Finisher FS1"),
                                 ("FS2", "Finisher FS2 (Trim Unit)")], "FS1", order=5),
    opt("HardDisk", "Hard Disk", [("False", "Not Installed"), ("True", "Installed")], "True", order=5),
    opt("Tray3", "Tray 3", [("False", "Not Installed"), ("True", "Installed")], "True", order=5),
]

# (option1, choice1, option2, choice2): what the installed finisher and trays rule out.
CONSTRAINTS = [
    ("Finisher", "None", "StapleSet", "True"),
    ("Finisher", "None", "PunchSet", "True"),
    ("Finisher", "None", "Fold", "HalfFold"),
    ("Finisher", "None", "Fold", "TriFold"),
    ("Finisher", "None", "Fold", "ZFold1"),
    ("Finisher", "None", "Fold", "Stitch"),
    ("Finisher", "None", "AdhesiveBinding", "True"),
    ("Finisher", "None", "Trim", "True"),
    ("Finisher", "FS1", "Trim", "True"),
    ("Finisher", "FS1", "AdhesiveBinding", "True"),
    ("Tray3", "False", "TSInputSlot", "Tray3"),
    # Covers cannot be fed from a tray that is not installed either.
    ("Tray3", "False", "FrontCoverTray", "Tray3"),
    ("Tray3", "False", "BackCoverTray", "Tray3"),
]

# ---- Tray panel: the options its panes and dialogs bind ---------------------
# (media attributes of the trays, output, the supported paper size switch and
# carbon copy). Custom media types are named by the printer; their "_2nd"
# forms are the same media printed on the second side.
TRAY_PANEL_OPTIONS = [
    opt("TSMediaColor", "Paper Color", [
        ("White", "White"), ("Yellow", "Yellow"), ("Blue", "Blue"), ("Pink", "Pink")],
        "White", order=22),
    boolean("Prepunched", "Prepunched Paper", order=22),
    opt("TSMediaWeight", "Paper Weight", [
        ("Normal", "Normal"), ("Heavy", "Heavy")], "Normal", order=22),
    boolean("MediaPreprinted", "Second-Side Paper", order=22),
    opt("OutputBin", "Output Tray", [
        ("Upper", "Upper Tray"), ("Lower", "Lower Tray")], "Upper", order=23),
    opt("OutputFaceup", "Output Face", [
        ("FaceDown", "Face Down"), ("FaceUp", "Face Up")], "FaceDown", order=23),
    boolean("PileMode", "Pile Mode", order=23),
    boolean("Tandem", "Tandem Output", order=23),
    boolean("PrintBackside", "Print on Back Side", order=23),
    boolean("TrayChain", "Tray Chaining", order=23),
    opt("SupportPageSize", "Supported Paper Size", [
        ("Off", "Off"), ("OtherPSize", "Other Paper Size")], "Off", order=23),
    boolean("CarbonCopySet", "Carbon Copy", order=24),
] + [
    boolean("CarbonCopyTray%d" % n, "Carbon Copy Tray %d" % n, order=24) for n in range(1, 7)
] + [
    opt("CarbonCopyOrder", "Carbon Copy Order", [
        ("PageByPage", "Page by Page"), ("SetBySet", "Set by Set")], "PageByPage", order=24),
]
# The Cover panel's post inserter (the job filter does not read these).
COVER_PANEL_OPTIONS = [
    boolean("PIFrontCoverPage", "Inserter Front Cover"),
    opt("PIFrontCoverTray", "Inserter Front Cover Tray", [
        ("PITray1", "Inserter Tray 1"), ("PITray2", "Inserter Tray 2")], "PITray1"),
    boolean("PIBackCoverPage", "Inserter Back Cover"),
    opt("PIBackCoverTray", "Inserter Back Cover Tray", [
        ("PITray1", "Inserter Tray 1"), ("PITray2", "Inserter Tray 2")], "PITray1"),
]
CUSTOM_MEDIA = [
    ("Plain_2nd", "Plain Paper (Second Side)", "<</MediaType (plain2nd)>>setpagedevice"),
    ("CustomMedia1", "Custom Paper 1", "<</MediaType (custom1)>>setpagedevice"),
    ("CustomMedia1_2nd", "Custom Paper 1 (Second Side)", "<</MediaType (custom1_2nd)>>setpagedevice"),
    ("CustomMedia2", "Custom Paper 2", "<</MediaType (custom2)>>setpagedevice"),
    ("CustomMedia2_2nd", "Custom Paper 2 (Second Side)", "<</MediaType (custom2_2nd)>>setpagedevice"),
]

# PPD groups in order: (group keyword, text, options)
GROUPS = [
    ("General", "General", [
        boolean("WoLEnable", "Wake-on-LAN before Printing", order=15),
        # CUPS's filters leave the copies to the printer (cupsManualCopies
        # False) and, with "Collate", say that the printer collates: a job
        # then reaches our filter once, which lays out collated copies as
        # complete sets (each with its covers) and leaves uncollated copies
        # to the printer.
        boolean("Collate", "Collate Copies", order=20, codes={
            "True": "<</Collate true>>setpagedevice",
            "False": "<</Collate false>>setpagedevice"}),
    ]),
    ("Output", "Output Method", [
        opt("OutputMethod", "Output Method", [
            ("Off", "Print"), ("Secure", "Secure Print"), ("Store", "Save in User Box"),
            ("StorePrint", "Save in User Box/Print"), ("Wait", "Hold"),
            ("ProofMode", "Proof Print"), ("AuthPrint", "ID & Print")], "Off", order=20),
        boolean("SecureHidePass", "Hide Secure Print Password", order=20),
        boolean("SendEMail", "Notify by E-Mail", order=20),
        boolean("TSAuthentication", "User Authentication", order=20),
        opt("UserType", "User Type", [("Public", "Public User"), ("User", "Recipient User")],
            "User", order=20),
        boolean("TSSection", "Account Track", order=20),
        boolean("Offset", "Offset", order=20),
        boolean("TSCollate", "Collate", order=20),
        opt("JobNameType", "Job Name", [("Auto", "Document Name"), ("Input", "Entered Name")],
            "Auto", order=20),
        opt("CertServerType", "Authentication Server Type", [
            ("Off", "Device"), ("LDAP", "LDAP"), ("NTLM", "NTLM"), ("Kerberos", "Kerberos")],
            "Off", order=20),
        opt("CertServerNum", "Authentication Server", [
            ("1", "Server 1"), ("2", "Server 2"), ("3", "Server 3"), ("4", "Server 4"),
            ("5", "Server 5"), ("6", "Server 6")], "1", order=20),
        # The administrator's name-server and secure-print policies, and the
        # login's public-user and server-type choices.
        opt("NameServerEnable", "Name Server", [
            ("False", "Off"), ("True", "On"), ("NameServer", "Name Server"),
            ("DeviceName", "Device Name"), ("None", "None")], "False", order=20),
        boolean("NameServerPublic", "Public User", default="True", order=20),
        opt("PopupSecureMode", "Secure Print Pop-up", [("ID", "ID"), ("IDPW", "ID and Password")],
            "IDPW", order=20),
        # The server types the name-server login's rules know.
        opt("NameCertServerType", "Name Server Type", [
            ("None", "None"), ("NameServer", "Name Server"), ("Device", "Device"),
            ("DeviceSection", "Device and Section")], "None", order=20),
    ]),
    ("Finishing", "Finishing", [
        opt("TSDuplex", "Print Type", [
            ("Single", "1-Sided", "<</Duplex false>>setpagedevice"),
            ("Double", "2-Sided", "<</Duplex true>>setpagedevice"),
            ("BookletL", "Booklet (Left Binding)", "<</Duplex true /Tumble true>>setpagedevice"),
            ("BookletR", "Booklet (Right Binding)", "<</Duplex true /Tumble true>>setpagedevice"),
            ("BookletU", "Booklet (Top Binding)", "<</Duplex true /Tumble true>>setpagedevice"),
            ("BookletD", "Booklet (Bottom Binding)", "<</Duplex true /Tumble true>>setpagedevice"),
        ], "Single", order=25),
        opt("Binding", "Binding Position", [
            ("Long", "Long Edge", "<</Tumble false>>setpagedevice"),
            ("Short", "Short Edge", "<</Tumble true>>setpagedevice"),
            ("LeftBinding", "Left Binding", "<</Tumble false>>setpagedevice"),
            ("RightBinding", "Right Binding", "<</Tumble false>>setpagedevice"),
            ("TopBinding", "Top Binding", "<</Tumble true>>setpagedevice"),
        ], "Long", order=26),
        opt("Combination", "Combination", [
            ("Off", "Off"), ("2in1", "2in1"), ("2repeat", "2 Repeat"),
            ("2repeatreL", "2 Repeat (Left)"), ("2repeatreR", "2 Repeat (Right)"),
            ("2repeatreU", "2 Repeat (Top)"), ("2repeatreD", "2 Repeat (Bottom)"),
            ("1x2", "Poster 1x2"), ("2x2", "Poster 2x2"), ("3x3", "Poster 3x3"),
            ("4x4", "Poster 4x4")], "Off", order=27),
        boolean("TSBorderLine", "Poster Border Lines", order=27),
        opt("TSDocumentOrientation", "Document Orientation", [
            ("1", "Portrait"), ("2", "Landscape"), ("3", "Reverse Portrait"),
            ("4", "Reverse Landscape")], "1", order=27),
        boolean("Rotate180", "Rotate 180 Degrees", order=27),
        boolean("ImageShift", "Image Shift", order=28),
        boolean("Chapter", "Chapter", order=28),
        boolean("DivideOutput", "Divide Output", order=28),
        boolean("EdgeMatching", "Edge Matching", order=28, codes={
            "True": "userdict /TSEdgeMatching true put",
            "False": "userdict /TSEdgeMatching false put"}),
    ] + FINISHER_OPTIONS),
    ("Tray", "Paper Tray", [
        opt("TSInputSlot", "Paper Tray", [
            ("Auto", "Auto", "<</ManualFeed false /TraySwitch true /MediaPosition null>>setpagedevice"),
        ] + TRAY_CHOICES, "Auto", order=21),
        opt("MediaType", "Paper Type", [
            ("Plain", "Plain Paper", "<</MediaType (plain)>>setpagedevice"),
            ("Recycled", "Recycled Paper", "<</MediaType (recycled)>>setpagedevice"),
            ("Thick1", "Thick 1", "<</MediaType (thick1)>>setpagedevice"),
            ("Thick2", "Thick 2", "<</MediaType (thick2)>>setpagedevice"),
            ("Transparency", "Transparency", "<</MediaType (transparency)>>setpagedevice"),
        ] + CUSTOM_MEDIA, "Plain", order=22),
    ] + TRAY_PANEL_OPTIONS),
    ("Cover", "Cover Sheets", [
        boolean("FrontCoverPage", "Front Cover"),
        opt("FrontCoverOption", "Front Cover Type", [
            ("Off", "Off"), ("BlankPrinter", "Blank"), ("PrintedSingle", "Printed, 1-Sided"),
            ("PrintedDouble", "Printed, 2-Sided")], "BlankPrinter"),
        opt("FrontCoverTray", "Front Cover Tray", INSERT_TRAY_CHOICES, "Tray2"),
        boolean("BackCoverPage", "Back Cover"),
        opt("BackCoverOption", "Back Cover Type", [
            ("Off", "Off"), ("BlankPrinter", "Blank"), ("PrintedSingle", "Printed, 1-Sided"),
            ("PrintedDouble", "Printed, 2-Sided")], "BlankPrinter"),
        opt("BackCoverTray", "Back Cover Tray", INSERT_TRAY_CHOICES, "Tray2"),
        boolean("OHPInterleave", "Transparency Interleave"),
        opt("OHPInterOption", "Interleave Sheet", [
            ("Off", "Off"), ("BlankPrinter", "Blank"), ("PrintedSingle", "Printed")],
            "BlankPrinter"),
        opt("OHPOpTray", "Interleave Sheet Tray", INSERT_TRAY_CHOICES, "Tray5"),
    ] + COVER_PANEL_OPTIONS),
    ("ImageQuality", "Image Quality", IMAGING_OPTIONS),
    ("PerPage", "Per Page Setting", [
        boolean("PP-Enable_%02d" % i, "Per Page Setting %d" % i, order=35) for i in range(1, 31)
    ]),
    ("Stamp", "Stamp", [
        boolean("CopyProtectSet", "Copy Protect", order=40),
        opt("CopyProtectOption", "Copy Protect Type", [
            ("CopyGuard", "Copy Guard"), ("PasswordCopy", "Password Copy"),
            ("CopyProtect", "Copy Protect"), ("StampRepeat", "Stamp Repeat")],
            "CopyProtect", order=40),
        boolean("DateTimeSet", "Date/Time", order=40),
        opt("DtstpColorOption", "Date/Time Color", COLOURS, "Black", order=40),
        opt("DtstpDateOption", "Date Format", [
            ("YYYYMMDD", "Year Month Day"), ("MMDDYYYY", "Month Day Year"),
            ("DDMMYYYY", "Day Month Year")], "YYYYMMDD", order=40),
        opt("DtstpPageOption", "Date/Time Pages", PAGES, "AllPages", order=40),
        opt("DtstpPositionOption", "Date/Time Position", POSITIONS, "BottomRight", order=40),
        opt("DtstpTimeOption", "Time Format", [
            ("Off", "No Time"), ("24Hour", "24 Hours"), ("12Hour", "12 Hours")], "24Hour",
            order=40),
        opt("JimonCharacter", "Pattern Text Size", [
            ("Small", "Small"), ("Medium", "Medium"), ("Large", "Large")], "Medium", order=40),
        opt("JimonBackPatternOption", "Background Pattern", [
            ("Off", "Off"), ("Pattern1", "Pattern 1"), ("Pattern2", "Pattern 2"),
            ("Pattern3", "Pattern 3")], "Off", order=40),
        boolean("JimonJobIDSet", "Pattern Job ID", order=40),
        boolean("JimonDateTimeSet", "Pattern Date/Time", order=40),
        opt("JimonModeHideOption", "Hidden Pattern", [("On", "On"), ("Off", "Off")], "Off",
            order=40),
        boolean("JimonNumberingSet", "Pattern Serial Number", order=40),
        opt("JimonPattern", "Pattern Stamp", [
            ("Copy", "Copy"), ("Invalid", "Invalid"), ("Confidential", "Confidential"),
            ("Private", "Private")], "Copy", order=40),
        boolean("JimonTextSet", "Pattern Text", order=40),
        opt("PageColorOption", "Page Number Color", COLOURS, "Black", order=40),
        boolean("PageNumberSet", "Page Number", order=40),
        opt("PagePositionOption", "Page Number Position", POSITIONS, "BottomCenter", order=40),
        boolean("HeaderFooterSet", "Header/Footer", order=40),
        opt("HFRecallOption", "Header/Footer Recall", [
            ("Recall1", "Setting 1"), ("Recall2", "Setting 2"), ("Recall3", "Setting 3")],
            "Recall1", order=40),
        boolean("HFPrintInHeaderSet", "Print in Header", order=40),
        boolean("HFPrintInFooterSet", "Print in Footer", order=40),
        opt("HFNumberingOption", "Header/Footer Numbering", [
            ("Off", "Off"), ("PageNumber", "Page Number"), ("DistributionNumber", "Distribution Number")],
            "Off", order=40),
        opt("HFPageOption", "Header/Footer Pages", PAGES, "AllPages", order=40),
        opt("HFColorOption", "Header/Footer Color", COLOURS, "Black", order=40),
        opt("HeaderFooterStartNum", "Distribution Start Number", [
            ("1", "1"), ("10", "10"), ("100", "100"), ("1000", "1000")], "1", order=40),
        opt("HFNumberingOption_01", "Distribution Number Format", [
            ("Digits", "1, 2, 3"), ("Zeros", "001, 002, 003")], "Digits", order=40),
    ]),
]

# ---------------------------------------------------------------------------
# The filter's table file.
#
# Entries: ("value", "template", [arguments]) for a template entry, or
# ("value", [("item", "value", "template", [arguments]), ...]) for a Complex
# entry.  An item with exactly one entry writes it for every value.

# Switch entries are spelt in lower case: the header writer compares a job
# value beginning with "True" or "False" as "true" or "false", and CUPS itself
# hands boolean options over as "true" and "false".
T, F = "true", "false"


def ON_OFF(word):
    return [(T, "@PJL SET %s = ON\\n" % word, []), (F, "@PJL SET %s = OFF\\n" % word, [])]


def single(word, option):
    """One entry that passes the option's own value on."""
    return [("", "@PJL SET %s = %%1\\n" % word, [option])]


PJL_ITEMS = {
    "GENERAL": [
        ("jp.tessaro.printers.loginName", 1,
         [("", '@PJL SET TSUSERLOGIN = "%1"\\n', ["jp.tessaro.printers.loginName"])]),
        ("JobNameType", 2, [
            ("Auto", '@PJL SET TSJOBNAME = "%1"\\n', ["com.apple.print.JobInfo.PMJobName"]),
            ("Input", '@PJL SET TSJOBNAME = "%1"\\n', ["JobName"]),
        ]),
        ("com.apple.print.JobInfo.PMJobName", 3,
         [("", '@PJL SET TSDOCNAME = "%1"\\n', ["com.apple.print.JobInfo.PMJobName"])]),
    ],
    "Output": [
        ("TSCollate", 10, ON_OFF("TSCOLLATE")),
        ("Offset", 11, ON_OFF("TSOFFSET")),
        ("OutputMethod", 20, [
            ("Off", "@PJL SET TSOUTPUT = PRINT\\n", []),
            ("Secure", [
                ("SecureHidePass", T,
                 '@PJL SET TSOUTPUT = SECURE\\n@PJL SET TSSECUREID = "%1"\\n'
                 '@PJL SET TSSECUREPASS = "%2"\\n@PJL SET TSSECUREHIDE = ON\\n',
                 ["SecureName", "SecureKey"]),
                ("OutputMethod", "Secure",
                 '@PJL SET TSOUTPUT = SECURE\\n@PJL SET TSSECUREID = "%1"\\n'
                 '@PJL SET TSSECUREPASS = "%2"\\n',
                 ["SecureName", "SecureKey"]),
                # A model whose dialog asks for the password alone.
                ("SecureHidePass", T,
                 '@PJL SET TSOUTPUT = SECURE\\n@PJL SET TSSECUREPASS = "%1"\\n'
                 '@PJL SET TSSECUREHIDE = ON\\n', ["SecureKey"]),
                ("OutputMethod", "Secure",
                 '@PJL SET TSOUTPUT = SECURE\\n@PJL SET TSSECUREPASS = "%1"\\n', ["SecureKey"]),
            ]),
            ("Store", '@PJL SET TSOUTPUT = STORE\\n@PJL SET TSBOXNAME = "%1"\\n'
                      '@PJL SET TSBOXNUMBER = "%2"\\n', ["BoxName", "BoxNumber"]),
            ("StorePrint", '@PJL SET TSOUTPUT = STOREPRINT\\n@PJL SET TSBOXNAME = "%1"\\n'
                           '@PJL SET TSBOXNUMBER = "%2"\\n', ["BoxName", "BoxNumber"]),
            ("Wait", "@PJL SET TSOUTPUT = HOLD\\n", []),
            ("ProofMode", "@PJL SET TSOUTPUT = PROOF\\n", []),
            ("AuthPrint", "@PJL SET TSOUTPUT = AUTHPRINT\\n", []),
        ]),
        ("SendEMail", 21, [
            (T, '@PJL SET TSMAILADDRESS = "%1"\\n', ["EmailAddress"]),
            (F, "", []),
        ]),
        ("TSAuthentication", 22, [
            (T, [
                ("UserType", "Public", "@PJL SET TSAUTHUSER = PUBLIC\\n", []),
                ("UserType", "User",
                 '@PJL SET TSAUTHUSER = USER\\n@PJL SET TSAUTHNAME = "%1"\\n'
                 '@PJL SET TSAUTHPASS = "%2"\\n', ["UserName", "UserKey"]),
            ]),
            (F, "@PJL SET TSAUTHUSER = OFF\\n", []),
        ]),
        ("TSSection", 23, [
            (T, '@PJL SET TSACCOUNTNAME = "%1"\\n@PJL SET TSACCOUNTPASS = "%2"\\n',
             ["SectionName", "SectionKey"]),
            (F, "@PJL SET TSACCOUNT = OFF\\n", []),
        ]),
        ("CertServerType", 24, single("TSAUTHSERVERTYPE", "CertServerType")),
        ("CertServerNum", 25, single("TSAUTHSERVERNUM", "CertServerNum")),
        ("NameServerEnable", 26, ON_OFF("TSQUORSET")),
    ],
    "Finishing": [
        ("ImageShift", 30, ON_OFF("TSIMAGESHIFT")),
        ("Chapter", 31, [
            (T, '@PJL SET TSCHAPTER = ON\\n@PJL SET TSCHAPTERPAGES = "%1"\\n',
             ["PageNumber"]),
            (F, "@PJL SET TSCHAPTER = OFF\\n", []),
        ]),
        ("DivideOutput", 32, ON_OFF("TSDIVIDEOUTPUT")),
    ],
    "PerPage": [
        ("PP-Enable_%02d" % i, 40 + i, [
            (T, "@PJL SET TSPERPAGE%02d = ON\\n" % i, []),
            (F, "", []),
        ]) for i in range(1, 31)
    ],
    "Stamp": [],
}

# A registered profile file chosen in the quality-adjustment dialog travels
# beside its keyword (which then names the PPD's default): "<keyword>_MIB"
# says so and "<keyword>_2" names the file.
PROFILE_KEYWORDS = ["TextSourceProfile", "TextDestinationProfile", "PhotoSourceProfile",
                    "PhotoDestinationProfile", "GraphicSourceProfile", "GraphicDestinationProfile",
                    "SimulationProfile"]
PJL_ITEMS["Imaging"] = [
    (keyword + "_MIB", 60 + i, [
        (T, '@PJL SET TS%sFILE = "%%1"\\n' % keyword.upper(), [keyword + "_2"]),
        (F, "", []),
    ]) for i, keyword in enumerate(PROFILE_KEYWORDS)
]

# The carbon copy trays' texts reach the job header as one PJL value.
PJL_ITEMS["Tray"] = [
    ("CarbonCopySet", 26, [
        (T, '@PJL SET TSCARBONCOPY = ON\\n@PJL SET TSCARBONCOPYTRAY = "%1"\\n', ["CarbonCopyTrayPJL"]),
        (F, "", []),
    ]),
]

STAMP_WORDS = [
    ("CopyProtectSet", None), ("DateTimeSet", "TSDATETIME"),
    ("DtstpColorOption", "TSDATETIMECOLOR"), ("DtstpDateOption", "TSDATEFORMAT"),
    ("DtstpPageOption", "TSDATETIMEPAGES"), ("DtstpPositionOption", "TSDATETIMEPOSITION"),
    ("DtstpTimeOption", "TSTIMEFORMAT"), ("JimonCharacter", "TSPATTERNSIZE"),
    ("JimonBackPatternOption", "TSPATTERNBACK"), ("JimonJobIDSet", "TSPATTERNJOBID"),
    ("JimonDateTimeSet", "TSPATTERNDATETIME"), ("JimonModeHideOption", "TSPATTERNHIDE"),
    ("JimonNumberingSet", "TSPATTERNNUMBER"), ("JimonPattern", "TSPATTERNSTAMP"),
    ("JimonTextSet", "TSPATTERNTEXT"), ("PageColorOption", "TSPAGENUMBERCOLOR"),
    ("PageNumberSet", "TSPAGENUMBER"), ("PagePositionOption", "TSPAGENUMBERPOSITION"),
    ("HeaderFooterSet", "TSHEADERFOOTER"), ("HFRecallOption", "TSHFRECALL"),
    ("HFPrintInHeaderSet", "TSHFHEADER"), ("HFPrintInFooterSet", "TSHFFOOTER"),
    ("HFNumberingOption", "TSHFNUMBERING"), ("HFPageOption", "TSHFPAGES"),
    ("HFColorOption", "TSHFCOLOR"), ("HeaderFooterStartNum", "TSHFSTARTNUMBER"),
    ("HFNumberingOption_01", "TSHFNUMBERFORMAT"),
]

PS_ITEMS = {
    "Finishing": [
        ("EdgeMatching", 0, "EdgeMatching", [
            (T, "userdict /TSEdgeMatching (on) put\\n", []),
            (F, "userdict /TSEdgeMatching (off) put\\n", []),
        ]),
    ],
}

# Texts the panels store as hexadecimal, and the enciphered ones among them.
# The Chapter dialog stores its page list as hexadecimal text too.
ENCODE_TYPE = ["JobName", "SecureName", "SecureKey", "BoxName", "BoxNumber", "EmailAddress",
               "UserName", "UserKey", "SectionName", "SectionKey", "PageNumber"]
# All three models encipher with AES; no text is a DES value.
DES_TYPE = []
AES_TYPE = ["SecureKey", "UserKey", "SectionKey"]

# The panels' items the header is written from, in panel order. The built-in
# rows of the filter lack the name-server switch, so the table names them.
RESERVE_PANELS = ["GENERAL", "Output", "Finishing", "Imaging", "Tray", "PerPage", "Stamp"]


def build_stamp_items():
    items = []
    serial = 100
    for option, word in STAMP_WORDS:
        if option == "CopyProtectSet":
            entries = [
                (T, [
                    ("CopyProtectOption", "CopyGuard", "@PJL SET TSCOPYPROTECT = COPYGUARD\\n", []),
                    ("CopyProtectOption", "PasswordCopy",
                     "@PJL SET TSCOPYPROTECT = PASSWORDCOPY\\n", []),
                    ("CopyProtectOption", "CopyProtect", "@PJL SET TSCOPYPROTECT = ON\\n", []),
                    ("CopyProtectOption", "StampRepeat",
                     "@PJL SET TSCOPYPROTECT = STAMPREPEAT\\n", []),
                ]),
                (F, "@PJL SET TSCOPYPROTECT = OFF\\n", []),
            ]
        elif ppd_option(option)["ui"] == "Boolean":
            entries = ON_OFF(word)
        else:
            entries = single(word, option)
        items.append((option, serial, entries))
        serial += 1
    return items


def ppd_option(keyword):
    for _, _, options in GROUPS + [("InstallableOptions", "", INSTALLABLE)]:
        for o in options:
            if o["keyword"] == keyword:
                return o
    return None


def syntax_entry(entry):
    value = entry[0]
    if isinstance(entry[1], list):
        elements = []
        for item, ivalue, template, args in entry[1]:
            elements.append({"Item": item, "Value": ivalue, "Argument": list(args),
                             "String": template})
        return {"Value": value, "Complex": elements}
    return {"Value": value, "Argument": list(entry[2]), "String": entry[1]}


def table_file():
    components = {}
    pjl = dict(PJL_ITEMS)
    pjl["Stamp"] = build_stamp_items()
    for panel, items in pjl.items():
        d = components.setdefault(panel, {})
        for option, serial, entries in items:
            d[option] = {"PDL_Type": "PJL", "Serial": serial,
                         "Syntax": [syntax_entry(e) for e in entries]}
    for panel, items in PS_ITEMS.items():
        d = components.setdefault(panel, {})
        for option, serial, keyword, entries in items:
            d[option] = {"PDL_Type": "PS", "Serial": serial, "PS_DSC": keyword,
                         "Syntax": [syntax_entry(e) for e in entries]}
    reserve = {"PDEName": RESERVE_PANELS,
               "JobTicketName": {panel: list(components[panel]) for panel in RESERVE_PANELS}}
    return {
        "PDL_Compornents": components,
        "Reserve": reserve,
        "JobTicketEncodeType": ENCODE_TYPE,
        "JobTicketDesType": DES_TYPE,
        "JobTicketAesType": AES_TYPE,
        "PJLEmbedEnable": False,
    }


def check_table_against_ppd(tables):
    """Every by-value entry of an item that is a PPD option names a PPD choice."""
    problems = []
    for panel, items in tables["PDL_Compornents"].items():
        for option, item in items.items():
            o = ppd_option(option)
            entries = item["Syntax"]
            if o is None or len(entries) == 1 and "Complex" not in entries[0]:
                continue
            names = [switch_name(c[0]) for c in o["choices"]]
            for e in entries:
                if e["Value"] not in names:
                    problems.append("%s/%s: value %s is no PPD choice" % (panel, option, e["Value"]))
                for el in e.get("Complex", []):
                    io = ppd_option(el["Item"])
                    if io is not None and el["Value"] not in [switch_name(c[0])
                                                              for c in io["choices"]]:
                        problems.append("%s/%s: element %s=%s is no PPD choice"
                                        % (panel, option, el["Item"], el["Value"]))
    return problems


def switch_name(choice):
    return choice.lower() if choice in ("True", "False") else choice


def ppd_quote(code):
    if '"' in code:
        raise SystemExit("PPD code must not hold a double quote: " + code)
    return '"%s"' % code


def write_ppd(model, pcfile, ppm):
    out = []
    w = out.append
    w('*PPD-Adobe: "4.3"')
    w('*%% PPD file for the %s (sample model package).' % model)
    w('*FormatVersion: "4.3"')
    w('*FileVersion: "1.0"')
    w('*LanguageVersion: English')
    w('*LanguageEncoding: ISOLatin1')
    w('*PCFileName: "%s"' % pcfile)
    w('*Manufacturer: "%s"' % MANUFACTURER)
    w('*Product: "(%s)"' % model)
    w('*ModelName: "%s"' % model)
    w('*ShortNickName: "%s"' % model)
    w('*NickName: "%s PS"' % model)
    w('*PSVersion: "(3010.000) 0"')
    w('*LanguageLevel: "3"')
    w('*ColorDevice: True')
    w('*DefaultColorSpace: CMYK')
    w('*FileSystem: False')
    w('*Throughput: "%d"' % ppm)
    w('*TTRasterizer: Type42')
    w('*cupsVersion: 2.4')
    w('*cupsManualCopies: False')
    # pdftopdf turns landscape pages onto the portrait paper this way (top
    # to the left), as text generators do; the filter turns them back.
    w('*LandscapeOrientation: Plus90')
    w('*cupsFilter: "%s"' % FILTER_LINE)
    w('')
    w('*DefaultResolution: 600dpi')
    w('')
    w('*OpenUI *PageSize/Paper Size: PickOne')
    w('*OrderDependency: 10 AnySetup *PageSize')
    w('*DefaultPageSize: %s' % DEFAULT_PAGE_SIZE)
    for name, text, wd, ht in PAGE_SIZES:
        w('*PageSize %s/%s: "<</PageSize[%d %d]/ImagingBBox null>>setpagedevice"'
          % (name, text, wd, ht))
    w('*CloseUI: *PageSize')
    w('')
    w('*OpenUI *PageRegion/Paper Region: PickOne')
    w('*OrderDependency: 10 AnySetup *PageRegion')
    w('*DefaultPageRegion: %s' % DEFAULT_PAGE_SIZE)
    for name, text, wd, ht in PAGE_SIZES:
        w('*PageRegion %s/%s: "<</PageSize[%d %d]/ImagingBBox null>>setpagedevice"'
          % (name, text, wd, ht))
    w('*CloseUI: *PageRegion')
    w('')
    w('*DefaultImageableArea: %s' % DEFAULT_PAGE_SIZE)
    for name, text, wd, ht in PAGE_SIZES:
        w('*ImageableArea %s/%s: "%d %d %d %d"'
          % (name, text, MARGIN, MARGIN, wd - MARGIN, ht - MARGIN))
    w('*DefaultPaperDimension: %s' % DEFAULT_PAGE_SIZE)
    for name, text, wd, ht in PAGE_SIZES:
        w('*PaperDimension %s/%s: "%d %d"' % (name, text, wd, ht))
    w('')
    w('*VariablePaperSize: True')
    w('*MaxMediaWidth: "%d"' % CUSTOM_WIDTH[1])
    w('*MaxMediaHeight: "%d"' % CUSTOM_HEIGHT[1])
    w('*HWMargins: %d %d %d %d' % (MARGIN, MARGIN, MARGIN, MARGIN))
    w('*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"')
    w('*ParamCustomPageSize Width: 1 points %d %d' % CUSTOM_WIDTH)
    w('*ParamCustomPageSize Height: 2 points %d %d' % CUSTOM_HEIGHT)
    w('*ParamCustomPageSize WidthOffset: 3 points 0 0')
    w('*ParamCustomPageSize HeightOffset: 4 points 0 0')
    w('*ParamCustomPageSize Orientation: 5 int 0 0')
    w('')
    for group, gtext, options in [("InstallableOptions", "Installable Options", INSTALLABLE)] + GROUPS:
        w('*OpenGroup: %s/%s' % (group, gtext))
        for o in options:
            w('')
            w('*OpenUI *%s/%s: %s' % (o["keyword"], o["text"], o["ui"]))
            w('*OrderDependency: %d %s *%s' % (o["order"], o["section"], o["keyword"]))
            w('*Default%s: %s' % (o["keyword"], o["default"]))
            for k, t, code in o["choices"]:
                w('*%s %s/%s: %s' % (o["keyword"], k, t, ppd_quote(code)))
            w('*CloseUI: *%s' % o["keyword"])
        w('')
        w('*CloseGroup: %s' % group)
        w('')
    for o1, c1, o2, c2 in CONSTRAINTS:
        w('*UIConstraints: *%s %s *%s %s' % (o1, c1, o2, c2))
        w('*UIConstraints: *%s %s *%s %s' % (o2, c2, o1, c1))
    w('')
    w('*DefaultFont: Courier')
    for font in ["Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
                 "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                 "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Symbol"]:
        enc = "Special" if font == "Symbol" else "Standard"
        w('*Font %s: %s "(001.000)" %s ROM' % (font, enc, enc))
    w('*% End of PPD')
    return "\n".join(out) + "\n"


def ppd_file_name(model):
    return model.replace(" ", "_") + ".ppd"


def write_file(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.chmod(tmp, 0o644)
    os.replace(tmp, path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "V380"),
                        help="model package folder to write into")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(os.path.join(out, "Plist"), exist_ok=True)

    tables = table_file()
    problems = check_table_against_ppd(tables)
    if problems:
        for p in problems:
            print("gen_model: " + p, file=sys.stderr)
        return 1
    for model, pcfile, ppm in MODELS:
        write_file(os.path.join(out, ppd_file_name(model)),
                   write_ppd(model, pcfile, ppm).encode("latin-1"))
    write_file(os.path.join(out, "Plist", "FilterCustomize.plist"),
               plistlib.dumps(tables, fmt=plistlib.FMT_XML, sort_keys=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
