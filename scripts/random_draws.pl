#!/usr/bin/perl
# Prints "FILE:LINE: CODE" for each place where two draws from the game's random generator meet in
# one expression or argument list. C++ leaves the order of such draws open, and the order of the
# draws is part of the game: each draw goes into a named local first.
#   scripts/random_draws.pl FILE...
# A draw is a call of Next() or NextBits() on a generator (a name holding "random" or "rng"), or a
# call that is handed the generator as an argument. Two draws are in order when one lies inside the
# other's arguments (those are evaluated before the call runs) or when ;, braces, ?:, && or ||
# stand between them.
use strict;
use warnings;

my $generator = qr/(?:\w+\s*(?:\.|->)\s*)*\w*(?i:random|rng)\w*/;
my %not_a_call = map { $_ => 1 } qw(if for while switch return sizeof catch decltype alignof noexcept);

# Comments, strings and characters become blanks of the same length, so offsets and lines stay.
sub blank {
  my ($text) = @_;
  $text =~ s{(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')}{ (my $k = $1) =~ s/[^\n]/ /g; $k }gse;
  return $text;
}

# The offset of the parenthesis that closes the one at OPEN.
sub closing {
  my ($text, $open) = @_;
  my $depth = 0;
  for (my $i = $open; $i < length $text; $i++) {
    my $c = substr($text, $i, 1);
    $depth++ if $c eq '(';
    $depth-- if $c eq ')';
    return $i if $depth == 0;
  }
  return length($text) - 1;
}

# The arguments of a call, split at the commas of its own level.
sub arguments {
  my ($inside) = @_;
  my ($depth, $current, @arguments) = (0, '');
  for my $c (split //, $inside) {
    $depth++ if $c =~ /[([{]/;
    $depth-- if $c =~ /[)\]}]/;
    if ($c eq ',' && $depth == 0) { push @arguments, $current; $current = ''; next; }
    $current .= $c;
  }
  push @arguments, $current;
  return @arguments;
}

for my $file (@ARGV) {
  open my $in, '<', $file or die "cannot read $file: $!\n";
  my $source = do { local $/; <$in> };
  close $in;
  my $text = blank($source);
  my @draws;    # [start, end]
  while ($text =~ /($generator\s*(?:\.|->)\s*Next(?:Bits)?\s*\()/g) {
    my $open = $+[1] - 1;
    push @draws, [$-[1], closing($text, $open)];
  }
  while ($text =~ /\b(\w+)\s*\(/g) {
    my ($name, $start, $open) = ($1, $-[1], $+[0] - 1);
    next if $not_a_call{$name} || $name =~ /^Next(?:Bits)?$/;
    my $close = closing($text, $open);
    my $inside = substr($text, $open + 1, $close - $open - 1);
    next unless grep { /^\s*$generator\s*$/ } arguments($inside);
    push @draws, [$start, $close];
  }
  @draws = sort { $a->[0] <=> $b->[0] } @draws;
  my %reported;
  for my $i (0 .. $#draws) {
    for my $j ($i + 1 .. $#draws) {
      my ($a, $b) = ($draws[$i], $draws[$j]);
      next if $b->[1] <= $a->[1];    # inside the other's arguments
      # Whatever comes later than a separator is later than the draws after it too.
      last if substr($text, $a->[1], $b->[0] - $a->[1]) =~ /[;{}?]|&&|\|\||(?<!:):(?!:)/;
      my $line = 1 + (substr($text, 0, $a->[0]) =~ tr/\n//);
      next if $reported{$line}++;
      (my $code = (split /\n/, $source, -1)[$line - 1]) =~ s/^\s+//;
      print "$file:$line: $code\n";
    }
  }
}
