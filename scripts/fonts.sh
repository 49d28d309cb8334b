# Sourced by the scripts: the font packages users have, which scripts/deps installs and which
# alone the tests see (scripts/test-fonts). Debian's desktops bring DejaVu; ghostscript brings
# the URW fonts (a CFF face among them) and Droid Sans Fallback; WenQuanYi and Noto CJK are the
# usual CJK fallbacks; Lato is a face that kerns the space against letters.
font_packages=(fonts-dejavu-core fonts-urw-base35 fonts-lato fonts-wqy-microhei fonts-droid-fallback
  fonts-noto-cjk)
