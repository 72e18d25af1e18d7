function Fib(n: Integer): Integer;
begin
  if n < 2 then Fib := n else Fib := Fib(n - 1) + Fib(n - 2);
end;

function Check(x: Variant): string;
var
  s: string;
  k: Integer;
begin
  s := 'abc';
  s[2] := 'X';
  k := 0;
  repeat
    k := k + 1;
  until (k > 3) or (x = Null);
  while k > 0 do begin Dec(k); if k = 1 then break; end;
  if (x in [1, 2, 5..9]) and not (k <> 1) then
    Result := s + Copy('hello', 2, 3)
  else
    Result := LowerCase(s) + Chr(Ord('a') + k);
  try
    try
      k := 10 div k;
    finally
      s := '';
    end;
  except
    on E: EDivByZero do raise Exception.Create('div: ' + E.Message);
    else raise;
  end;
end;

begin
end.
