#!/usr/bin/perl
# ndx_walk.pl - prints an NDX index as Perl's XBase::Index module reads it,
# so that the test-data builder's index files can be checked against a
# reader that is not ours.
#
#   ndx_walk.pl INDEX.ndx
#
# Output: "name<TAB>value" lines (key_expression_raw, key_type, key_length,
# unique_byte23, levels, order_check), then "recno<TAB>key" and one line per
# entry in index order. Numeric keys print with %.15g; character keys print
# their bytes, control bytes as \xNN.
use strict;
use warnings;
use XBase::Index;

@ARGV == 1 or die "usage: ndx_walk.pl INDEX.ndx\n";
my $file = $ARGV[0];
my $idx = XBase::Index->new($file)
  or die "ndx_walk.pl: cannot read $file: " . XBase::Index->errstr;
open my $fh, '<:raw', $file or die "ndx_walk.pl: $file: $!\n";
my $head = '';
read $fh, $head, 512;
my ($expr) = substr($head, 24) =~ /^([^\0]*)/;
my $numeric = $idx->{key_type} ? 1 : 0;

# Depth: count the pages from the root down the first child pointers.
my ($levels, $page_no) = (0, $idx->{start_page});
while (defined $page_no && $levels < 64) {
  my $page = $idx->get_record($page_no) or last;
  ++$levels;
  $page_no = $page->{lefts}[0];
}

my @rows;
$idx->prepare_select;
while (my ($key, $recno) = $idx->fetch) { push @rows, [$recno, $key] }
my $descents = 0;
for my $i (1 .. $#rows) {
  my ($a, $b) = ($rows[$i - 1][1], $rows[$i][1]);
  ++$descents if $numeric ? $b < $a : $b lt $a;
}

sub shown {
  my ($key) = @_;
  return sprintf '%.15g', $key if $numeric;
  $key =~ s/([\x00-\x1f\x7f])/sprintf '\\x%02x', ord $1/ge;
  return $key;
}

binmode STDOUT, ':raw';
print "key_expression_raw\t\"$expr\"\n";
print "key_type\t$idx->{key_type}\t(", $numeric ? 'numeric' : 'character', ")\n";
print "key_length\t$idx->{key_length}\n";
print "unique_byte23\t$idx->{unique}\n";
print "levels\t$levels\n";
print "order_check\t", $descents ? "$descents keys below their predecessor" : 'ascending', "\n";
print "recno\tkey\n";
print "$_->[0]\t", shown($_->[1]), "\n" for @rows;
