#!/usr/bin/python3
# What a mail reader takes from a received message, as Python's email package parses it: the
# longest line, the defects found, the top-level header names, the subject and recipients as
# decoded, and each leaf part's type, file name and decoded length.
import email, email.policy, email.utils, sys

raw = open(sys.argv[1], "rb").read()
message = email.message_from_bytes(raw, policy=email.policy.default)
print("longest: %d" % max(len(l) for l in raw.split(b"\r\n")))
defects = sum(len(p.defects) for p in message.walk())
print("defects: %d" % defects)
for name in message.keys():
    print("header: " + name)
print("subject: " + str(message["subject"]))
for name, address in email.utils.getaddresses([str(message["to"])]):
    print("to: %s\t%s" % (name, address))
for part in message.walk():
    if part.is_multipart():
        continue
    payload = part.get_payload(decode=True)
    print("part: %s\t%s\t%d" % (part.get_content_type(), part.get_filename() or "-", len(payload)))
