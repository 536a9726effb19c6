# The two tallies of plovik's report, for comparison: one read of a session log as the generator
# writes it (records of 54 characters and CR LF), fields cut out by position.
#   awk -v month=5 -f bench/tally.awk MOSDAK.TEL
# Telephone charges: the fee (characters 31-34) of every record of the month or the month before,
# up to and including the first record whose fee is 0. Sessions: for every record of either month,
# call minutes = hours*60 + minutes + 1, billed minutes one less when the seconds are below 38
# (a single call minute stays 1), 20 yen a billed minute, logins, and logins begun from 3 to 11.
BEGIN {
  RS = "\r\n"
  month += 0
  previous = month == 1 ? 12 : month - 1
}
{
  m = substr($0, 6, 2) + 0
  if (!fees_done) {
    fee = substr($0, 31, 4) + 0
    if (m == month) phone[1] += fee
    else if (m == previous) phone[2] += fee
    if (fee == 0) fees_done = 1
  }
  if (m == month) t = 1
  else if (m == previous) t = 2
  else next
  call = substr($0, 21, 2) * 60 + substr($0, 24, 2) + 1
  billed = call == 1 ? 1 : substr($0, 27, 2) + 0 < 38 ? call - 1 : call
  minutes[t] += call
  service[t] += billed * 20
  logins[t]++
  hour = substr($0, 12, 2) + 0
  if (hour >= 3 && hour <= 11) early[t]++
}
END {
  for (t = 1; t <= 2; t++)
    printf "%s %d %d %d %d %d\n", t == 1 ? "month" : "previous", phone[t], minutes[t], service[t], logins[t], early[t]
}
